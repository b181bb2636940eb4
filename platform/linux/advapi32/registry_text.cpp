// The registry's text as Windows keeps it: the stand-in stores the bytes the A calls are given (UTF-8), and
// Windows stores UTF-16LE, which .reg files and some sizes reported to callers are in.
#include "registry_text.h"

#include <cstdint>

namespace vq {

namespace {

// Takes the shortest form that holds the code, so U+20AC becomes E2 82 AC. It checks nothing
// itself: AppendUtf16AsUtf8 turns lone surrogates away before calling it.
void AppendUtf8(uint32_t code, std::string* text) {
  if (code < 0x80) {
    *text += static_cast<char>(code);
  } else if (code < 0x800) {
    *text += static_cast<char>(0xC0 | (code >> 6));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *text += static_cast<char>(0xE0 | (code >> 12));
    *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *text += static_cast<char>(0xF0 | (code >> 18));
    *text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence that starts `text`, with its character in `code`; 0 when
// the first byte starts none (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF).
size_t Utf8SequenceLength(std::string_view text, uint32_t* code) {
  // Needs at least one byte; both callers stop at the end of their text before calling.
  uint8_t first = static_cast<uint8_t>(text[0]);
  if (first < 0x80) {
    *code = first;
    return 1;
  }
  // Bytes 0x80 to 0xBF only continue a sequence, so they give 0. C0 and C1 pass here and fail the
  // test against `least` below.
  size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
  if (length == 0 || first > 0xF4 || text.size() < length) return 0;
  // Keeps the payload bits of the first byte: the mask is 0x1F for two bytes, 0x0F for three and
  // 0x07 for four.
  uint32_t value = first & (0x7F >> length);
  for (size_t i = 1; i < length; i++) {
    uint8_t next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = value << 6 | (next & 0x3F);
  }
  // Indexed by length, the smallest character that needs that many bytes: C0 80 decodes to 0,
  // below 0x80, and is refused as overlong.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

}  // namespace

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    uint32_t code;
    // The shortcut for ASCII leaves `code` unset, which is harmless because only the length is
    // used here.
    size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : Utf8SequenceLength(text.substr(at), &code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string Utf16Bytes(std::string_view text) {
  std::string bytes;
  auto put = [&](uint32_t unit) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  };
  for (size_t at = 0; at < text.size();) {
    uint32_t code;
    size_t length = Utf8SequenceLength(text.substr(at), &code);
    if (length == 0) {
      // Steps over the one bad byte here, since `length` is 0 and the addition below moves
      // nothing. Byte E9 becomes unit DCE9, stored as E9 DC.
      put(0xDC00 + static_cast<uint8_t>(text[at++]));
    } else if (code >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600, which gives the halves D83D and DE00.
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      put(code);
    }
    at += length;
  }
  return bytes;
}

bool AppendUtf16AsUtf8(std::string_view bytes, std::string* text, std::string* problem) {
  if (bytes.size() % 2 != 0) {
    *problem = "the UTF-16 text ends in the middle of a character";
    return false;
  }
  auto unit = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  for (size_t at = 0; at < bytes.size(); at += 2) {
    uint32_t code = unit(at);
    uint32_t low = code >= 0xD800 && code <= 0xDBFF && at + 2 < bytes.size() ? unit(at + 2) : 0;
    // A pair is tested before the lone DC80..DCFF range, because the low half of a real pair can
    // fall in that range too.
    if (low >= 0xDC00 && low <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      // Skips the low half; the loop's own step skips the high one.
      at += 2;
    } else if (code >= 0xDC80 && code <= 0xDCFF) {
      *text += static_cast<char>(code - 0xDC00);
      continue;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      *problem = "broken UTF-16 text (a lone surrogate)";
      return false;
    }
    AppendUtf8(code, text);
  }
  return true;
}

}  // namespace vq
