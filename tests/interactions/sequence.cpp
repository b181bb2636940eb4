// Reading the interaction sequences that generate.py writes.
#include "sequence.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Takes the target's words from where ReadStep left the stream. The target must be freshly built,
// since "control" sets only the id and relies on the default kind. "row 3 tick" gives RowTick with
// number 3.
bool ReadTarget(std::istringstream& words, Target* target) {
  std::string kind, detail;
  words >> kind;
  if (kind == "control") return static_cast<bool>(words >> target->id);
  if (kind == "row") {
    target->kind = Target::RowText;
    if (!(words >> target->number >> detail) || (detail != "tick" && detail != "text")) return false;
    if (detail == "tick") target->kind = Target::RowTick;
    return true;
  }
  if (kind == "arrow") {
    if (!(words >> detail >> target->id) || (detail != "up" && detail != "down")) return false;
    target->kind = detail == "up" ? Target::ArrowUp : Target::ArrowDown;
    return true;
  }
  if (kind == "item") {
    target->kind = Target::Item;
    return static_cast<bool>(words >> target->number);
  }
  // For "status" no word need follow; detail then stays empty, and that case does not look at it.
  words >> detail;
  if (kind == "list" && detail == "empty") return target->kind = Target::ListEmpty, true;
  if (kind == "panel" && detail == "empty") return target->kind = Target::PanelEmpty, true;
  if (kind == "status") return target->kind = Target::Status, true;
  return false;
}

// One step line; false when it is not one.
bool ReadStep(const std::string& line, Step* step) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "type" || verb == "paste") {
    step->kind = verb == "type" ? Step::Type : Step::Paste;
    // Cut from the line rather than read with >>, which would skip leading spaces: "type  a" loses
    // the verb and one separator and keeps " a".
    step->text = line.substr(verb.size() + 1);  // may begin or end with a space
    return !step->text.empty();
  }
  if (verb == "key") {
    step->kind = Step::Key;
    if (!(words >> step->text)) return false;
    // Held keys may come in any order; an unknown one rejects the whole line.
    for (std::string held; words >> held;) {
      if (held == "ctrl") step->ctrl = true;
      else if (held == "shift") step->shift = true;
      else if (held == "alt") step->alt = true;
      else return false;
    }
    return true;
  }
  if (verb == "click" || verb == "dclick") {
    step->kind = verb == "click" ? Step::Click : Step::DoubleClick;
    std::string button;
    words >> button;
    // -1 marks an unknown button, which fails the step before its target is read.
    step->button = button == "left" ? 0 : button == "right" ? 1 : button == "middle" ? 2 : -1;
    return step->button >= 0 && ReadTarget(words, &step->target);
  }
  if (verb == "wheel") {
    step->kind = Step::Wheel;
    return (words >> step->notches) && ReadTarget(words, &step->target);
  }
  if (verb == "wait") return step->kind = Step::Wait, true;
  return false;
}

}  // namespace

// Works line by line with current as the open sequence: it is null before the first "sequence"
// line and after "end", when any other nonblank line is an error. Sequences read before a bad line
// stay in the vector.
bool ReadSequences(FILE* in, std::vector<Sequence>* sequences) {
  char buffer[4096];
  Sequence* current = nullptr;
  while (fgets(buffer, sizeof buffer, in)) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    bool good = true;
    if (line.rfind("sequence ", 0) == 0) {
      sequences->push_back(Sequence{line.substr(9), {}, {}});
      // push_back may move the elements, so the pointer is taken anew after each one.
      current = &sequences->back();
    } else if (!current) {
      good = false;
    } else if (line.rfind("folders ", 0) == 0) {
      std::istringstream words(line.substr(8));
      // Names are split at whitespace, so a folder name here cannot hold a space.
      for (std::string folder; words >> folder;) current->folders.push_back(folder);
    } else if (line == "end") {
      current = nullptr;
    } else {
      Step step;
      good = ReadStep(line, &step);
      if (good) current->steps.push_back(step);
    }
    if (!good) {
      fprintf(stderr, "interaction_run: cannot read: %s\n", line.c_str());
      return false;
    }
  }
  return true;
}

bool ReadSequencesOfCommandLine(int argc, char** argv, std::vector<Sequence>* sequences) {
  // Any argument count but one leaves the file null, and the && below then skips the reading.
  FILE* in = argc == 2 ? fopen(argv[1], "r") : nullptr;
  bool read = in && ReadSequences(in, sequences);
  if (in) fclose(in);
  if (!read) fprintf(stderr, "usage: interaction_run SEQUENCES-FILE\n");
  return read;
}
