// The record of a run: each action printed as it is done (text, or JSON lines), the folder being scanned on a
// terminal's standard error, and the summary.
#include <chrono>
#include <cstdio>
#include <utility>

#include "console.h"
#include "vqpurge.h"

namespace vqpurge {

namespace {

// The longest progress line: the width of the narrowest terminals, less one column for the cursor.
const size_t ProgressWidth = 79;

struct Record {
  bool json = false;
  Destination destination = NoDestination;
  bool preview = false;   // a dry run, or a listing: nothing is done
  bool progress = false;  // standard error is a terminal
  std::string scanning;   // the progress line shown, or to show again after a line of the record
  unsigned long long files = 0, bytes = 0, removed = 0, unregistered = 0, failures = 0;
  std::chrono::steady_clock::time_point start;
  bool broken = false;  // standard output could not be written
  // The folders being scanned, from the first one scanned below a registered folder down to the last, each with its
  // file on disk, taken while it was there: a removed folder is named by the file it was.
  std::vector<std::pair<std::string, std::string>> scanned;
};
Record Run;

// Keeps the folder the walk now scans, after the folders it lies in.
void KeepScannedFolder(const char* folder) {
  std::string path = folder;
  while (!Run.scanned.empty() && path.rfind(Run.scanned.back().first + "\\", 0) != 0) Run.scanned.pop_back();
  Run.scanned.emplace_back(path, FileOnDisk(folder));
}

std::string FileOnDiskOf(RunEvent event, const char* path) {
  if (event == FolderRemoved || event == FolderNotRemoved) {
    for (auto folder = Run.scanned.rbegin(); folder != Run.scanned.rend(); folder++)
      if (folder->first == path) return folder->second;
  }
  return FileOnDisk(path);
}

// What each action is called: in a line of text (the run's, and a dry run's), and in JSON.
struct ActionWords {
  const char* done;
  const char* previewed;
  const char* action;
};

ActionWords WordsOf(RunEvent event) {
  bool trash = Run.destination == ToTrash;
  const char* fileAction = Run.destination == Preview ? "purge" : trash ? "trash" : "delete";
  switch (event) {
    case FileDeleted:
      return {trash ? "trashed" : "deleted", "would purge", fileAction};
    case FileNotDeleted:
      return {trash ? "could not trash" : "could not delete", "could not preview", fileAction};
    case FolderRemoved:
      return {"removed folder", "would remove folder", "remove"};
    case FolderNotRemoved:
      return {"could not remove folder", "could not preview folder", "remove"};
    case FolderUnregistered:
      return {"unregistered empty folder", "would unregister empty folder", "unregister"};
    default:
      return {"unregistered missing folder", "would unregister missing folder", "unregister"};
  }
}

void WriteProgress(const std::string& text) {
  std::string line = "\r" + text;
  if (text.size() < Run.scanning.size()) line += std::string(Run.scanning.size() - text.size(), ' ') + "\r" + text;
  fputs(line.c_str(), stderr);
  fflush(stderr);
}

void ShowScanning(const char* folder) {
  std::string text = std::string("scanning ") + folder;
  if (text.size() > ProgressWidth) text = "scanning ..." + text.substr(text.size() - (ProgressWidth - 12));
  WriteProgress(text);
  Run.scanning = text;
}

std::string ActionLine(RunEvent event, const char* path, DWORD size) {
  ActionWords words = WordsOf(event);
  bool ok = event != FileNotDeleted && event != FolderNotRemoved;
  bool file = event == FileDeleted || event == FileNotDeleted;
  std::string onDisk = FileOnDiskOf(event, path);
  if (!Run.json) {
    std::string line = std::string(Run.preview ? words.previewed : words.done) + " " + path;
    if (!onDisk.empty()) line += " (" + onDisk + ")";
    return line;
  }
  std::string line = std::string("{\"action\":\"") + words.action + "\",\"ok\":" + (ok ? "true" : "false") +
                     ",\"path\":" + JsonString(path);
  if (!onDisk.empty()) line += ",\"file\":" + JsonString(onDisk);
  if (file) line += ",\"bytes\":" + std::to_string(size);
  if (event == FolderUnregistered || event == MissingFolderUnregistered)
    line += std::string(",\"reason\":\"") + (event == FolderUnregistered ? "empty" : "missing") + "\"";
  return line + "}";
}

void OnRunEvent(RunEvent event, const char* path, DWORD size) {
  if (event == ScanningFolder) {
    KeepScannedFolder(path);
    if (Run.progress) ShowScanning(path);
    return;
  }
  switch (event) {
    case FileDeleted:
      Run.files++;
      Run.bytes += size;
      break;
    case FolderRemoved:
      Run.removed++;
      break;
    case FolderUnregistered:
    case MissingFolderUnregistered:
      Run.unregistered++;
      break;
    default:
      Run.failures++;
  }
  WriteRecordLine(ActionLine(event, path, size));
}

std::string Counted(unsigned long long count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

void StartRecord(const Options& options) {
  Run = Record{};
  Run.json = options.json;
  Run.destination = options.destination;
  Run.preview = options.list || options.destination == Preview;
  Run.progress = IsTerminal(stderr);
  Run.start = std::chrono::steady_clock::now();
  RunEventHook = OnRunEvent;
}

void WriteRecordLine(const std::string& line) {
  if (!Run.scanning.empty()) WriteProgress("");
  if (!Run.broken && (fputs((line + "\n").c_str(), stdout) < 0 || fflush(stdout) != 0)) {
    Run.broken = true;
    fprintf(stderr, "vqpurge: the record cannot be written on standard output: the run stops\n");
    AskToStop();
  }
  if (!Run.scanning.empty()) WriteProgress(Run.scanning);
}

unsigned long long RecordedFailures() { return Run.failures; }

void PrintSummary(bool stopped) {
  if (!Run.scanning.empty()) {
    WriteProgress("");
    Run.scanning.clear();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Run.start).count();
  char time[32];
  snprintf(time, sizeof time, "%.1f s", seconds);
  std::string line;
  if (Run.json) {
    char exact[32];
    snprintf(exact, sizeof exact, "%.3f", seconds);
    line = std::string("{\"summary\":{\"dry_run\":") + (Run.destination == Preview ? "true" : "false") +
           ",\"files\":" + std::to_string(Run.files) + ",\"bytes\":" + std::to_string(Run.bytes) +
           ",\"folders_removed\":" + std::to_string(Run.removed) +
           ",\"folders_unregistered\":" + std::to_string(Run.unregistered) +
           ",\"failures\":" + std::to_string(Run.failures) + ",\"seconds\":" + exact +
           ",\"stopped\":" + (stopped ? "true" : "false") + "}}";
  } else if (Run.destination == Preview) {
    line = "dry run: " + Counted(Run.files, "file") + " (" + Counted(Run.bytes, "byte") + ") to purge, " +
           Counted(Run.removed, "folder") + " to remove, " + Counted(Run.unregistered, "folder") + " to unregister, " +
           Counted(Run.failures, "failure") + ", " + time + "; nothing was changed";
  } else {
    line = Counted(Run.files, "file") + " (" + Counted(Run.bytes, "byte") + ") " +
           (Run.destination == ToTrash ? "trashed, " : "deleted, ") + Counted(Run.removed, "folder") + " removed, " +
           Counted(Run.unregistered, "folder") + " unregistered, " + Counted(Run.failures, "failure") + ", " + time;
  }
  if (stopped && !Run.json) line += "; stopped";
  WriteRecordLine(line);
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (size_t i = 0; i < text.size(); i++) {
    unsigned char c = (unsigned char)text[i];
    // A whole UTF-8 sequence passes as it is: its length from the first byte, then continuation bytes only.
    size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    bool sequence = length > 1 && i + length <= text.size();
    for (size_t k = 1; sequence && k < length; k++) sequence = ((unsigned char)text[i + k] & 0xC0) == 0x80;
    char escaped[8];
    if (sequence) {
      json.append(text, i, length);
      i += length - 1;
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += (char)c;
    } else if (c < 0x20 || c >= 0x80) {
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json += (char)c;
    }
  }
  return json + "\"";
}

}  // namespace vqpurge
