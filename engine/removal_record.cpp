// A dry run's record of the files and folders it would have removed: a set of paths, each as Win32 resolves it and
// in capitals, in a table of open addressing that doubles when half full.
#include "engine/removal_record.h"

#include "config/text_copy.h"
#include "engine/resolved_path.h"

static char** Slots = NULL;  // each null, or a recorded path
static size_t SlotCount = 0;  // a power of two, or 0
static size_t Recorded = 0;

// The form a path is recorded in: resolved, and compared ignoring case as Win32 compares names.
static void RecordedForm(const char* path, char* form) {
  char full[MAX_PATH];
  const char* resolved = ResolvedPath(path, full);
  size_t i = 0;
  for (; resolved[i] != '\0' && i < MAX_PATH - 1; i++)
    form[i] = (resolved[i] >= 'a' && resolved[i] <= 'z') ? (char)(resolved[i] - 'a' + 'A') : resolved[i];
  form[i] = '\0';
}

// The slot holding the form, or the free slot where it goes.
static size_t SlotOf(char** slots, size_t count, const char* form) {
  unsigned long long hash = 14695981039346656037ull;  // FNV-1a
  for (const char* c = form; *c; c++) hash = (hash ^ (unsigned char)*c) * 1099511628211ull;
  for (size_t slot = (size_t)hash & (count - 1);; slot = (slot + 1) & (count - 1))
    if (slots[slot] == NULL || strcmp(slots[slot], form) == 0) return slot;
}

static bool GrowSlots() {
  size_t count = SlotCount ? SlotCount * 2 : 1024;
  char** slots = (char**)calloc(count, sizeof(char*));
  if (slots == NULL) return false;
  for (size_t i = 0; i < SlotCount; i++)
    if (Slots[i] != NULL) slots[SlotOf(slots, count, Slots[i])] = Slots[i];
  free(Slots);
  Slots = slots;
  SlotCount = count;
  return true;
}

bool RecordRemoval(const char* path) {
  if ((Recorded + 1) * 2 > SlotCount && !GrowSlots()) return false;
  char form[MAX_PATH];
  RecordedForm(path, form);
  size_t slot = SlotOf(Slots, SlotCount, form);
  if (Slots[slot] != NULL) return true;
  Slots[slot] = CopyText(form, strlen(form));
  if (Slots[slot] == NULL) return false;
  Recorded++;
  return true;
}

bool IsRemovalRecorded(const char* path) {
  if (Recorded == 0) return false;
  char form[MAX_PATH];
  RecordedForm(path, form);
  return Slots[SlotOf(Slots, SlotCount, form)] != NULL;
}

void ForgetRemovals() {
  for (size_t i = 0; i < SlotCount; i++) free(Slots[i]);
  free(Slots);
  Slots = NULL;
  SlotCount = 0;
  Recorded = 0;
}
