// The registry's text as Windows keeps it, in UTF-16LE, and back.
#pragma once

#include <string>
#include <string_view>

#include "win_registry.h"

namespace vq {

// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ: the types whose data Windows keeps as UTF-16 text.
bool IsStringType(DWORD type);

// Whether the text is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

// The UTF-16LE bytes of text: each well-formed UTF-8 sequence as its character, each other byte b as the
// lone surrogate U+DC00+b, so that bytes that are not UTF-8 come back unchanged through AppendUtf16AsUtf8.
std::string Utf16Bytes(std::string_view text);

// Turns UTF-16LE bytes into UTF-8, appending to `text`. A lone U+DC80..U+DCFF stands for the byte 0x80..0xFF
// that Utf16Bytes could not read as UTF-8, and becomes that byte again. False, with `text` holding what was
// converted before it, at an odd last byte or any other lone surrogate.
bool AppendUtf16AsUtf8(std::string_view bytes, std::string* text, std::string* problem);

}  // namespace vq
