// libFuzzer target for the .reg reader: any bytes are read or refused with a line number, and whatever is
// read is written, in UTF-8 and in UTF-16LE, and read back to the same keys and values.
#include <cstdint>
#include <string>
#include <vector>

#include "reg_file.h"

namespace {

bool SameKeys(const std::vector<vq::RegFileKey>& a, const std::vector<vq::RegFileKey>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i].root != b[i].root || a[i].path != b[i].path || a[i].remove != b[i].remove) return false;
    if (a[i].values.size() != b[i].values.size()) return false;
    for (size_t j = 0; j < a[i].values.size(); j++) {
      const vq::RegFileValue& x = a[i].values[j];
      const vq::RegFileValue& y = b[i].values[j];
      if (x.name != y.name || x.remove != y.remove || x.type != y.type || x.data != y.data) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<vq::RegFileKey> keys, again;
  vq::RegFileError error;
  if (!vq::ReadRegFile(std::string_view(reinterpret_cast<const char*>(data), size), &keys, &error)) {
    if (error.line < 1 || error.what.empty()) __builtin_trap();
    return 0;
  }
  std::string text, rewritten, problem;
  // Nothing the reader accepts holds a line break in a name, so everything read can be written.
  if (!vq::WriteRegFile(keys, &text, &problem)) __builtin_trap();
  if (!vq::ReadRegFile(text, &again, &error)) __builtin_trap();
  if (!SameKeys(keys, again)) __builtin_trap();
  if (!vq::WriteRegFile(again, &rewritten, &problem) || rewritten != text) __builtin_trap();
  // The same text as regedit writes its files, UTF-16LE, reads back to the same keys and values.
  if (!vq::ReadRegFile(vq::Utf16RegFile(text), &again, &error) || !SameKeys(keys, again)) __builtin_trap();
  return 0;
}
