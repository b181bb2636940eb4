// The interaction sequences that generate.py writes, as both builds' runners read them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Where a click or a wheel turn lands.
struct Target {
  enum Kind { Control, RowTick, RowText, ListEmpty, ArrowUp, ArrowDown, Item, PanelEmpty, Status } kind = Control;
  int id = 0;      // Control: the control; ArrowUp, ArrowDown: the edit box beside the arrows
  int number = 0;  // RowTick, RowText: the row; Item: the combo box's item
};

struct Step {
  enum Kind { Key, Type, Click, DoubleClick, Wheel, Paste, Wait } kind = Key;
  std::string text;  // Key: the key's name; Type, Paste: the characters
  bool ctrl = false, shift = false, alt = false;
  int button = 0;   // 0 left, 1 right, 2 middle
  int notches = 0;  // Wheel: positive away from the person
  Target target;
};

struct Sequence {
  std::string name;
  std::vector<std::string> folders;
  std::vector<Step> steps;
};

// Reads every sequence of the file; false, with the line on standard error, at the first line it cannot read.
bool ReadSequences(FILE* in, std::vector<Sequence>* sequences);
// The sequences of the file the runner's one argument names; false, with the usage on standard error, when there
// is no such file or it cannot be read.
bool ReadSequencesOfCommandLine(int argc, char** argv, std::vector<Sequence>* sequences);
