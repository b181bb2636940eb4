// The .reg text format: reading "REGEDIT4" and "Windows Registry Editor Version 5.00" files into key
// sections, and writing key sections back as text.
#include "reg_file.h"

#include <cstdio>

#include "registry_path.h"

namespace vq {

namespace {

// Reading turns the bytes into UTF-8, splits them into lines and walks these with a cursor,
// appending a section for a [key] line and adding value lines to the latest section. The first
// error stops the reading and is reported with its line number. Writing goes the other way and
// picks, value by value, the quoted, dword or hex form that can carry the bytes. Value data is raw
// bytes in both directions: strings include their terminator, numbers are little-endian.
const char* const Version5Header = "Windows Registry Editor Version 5.00";
const char* const Version4Header = "REGEDIT4";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Expects a code point, not a surrogate; DecodeText joins pairs first. For example 0x20AC takes
// the three-byte branch and gives E2 82 AC.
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

// Turns the file's bytes into UTF-8 text: UTF-16LE after its BOM is converted, a UTF-8 BOM dropped.
bool DecodeText(std::string_view bytes, std::string* text, RegFileError* error) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    text->assign(bytes.substr(3));
    return true;
  }
  // Without either BOM the bytes pass through as they are, with no check of their encoding.
  if (bytes.substr(0, 2) != "\xFF\xFE") {
    text->assign(bytes);
    return true;
  }
  text->clear();
  int line = 1;
  auto fail = [&](const char* what) {
    *error = RegFileError{line, what};
    return false;
  };
  // An even size also lets unit() read two bytes at each offset without running past the end.
  if (bytes.size() % 2 != 0) return fail("the UTF-16 text ends in the middle of a character");
  auto unit = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  for (size_t at = 2; at < bytes.size(); at += 2) {
    uint32_t code = unit(at);
    if (code >= 0xDC00 && code <= 0xDFFF) return fail("broken UTF-16 text (a lone low surrogate)");
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A high surrogate at the very end gets 0 here, which the range check below rejects.
      uint32_t low = at + 2 < bytes.size() ? unit(at + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) return fail("broken UTF-16 text (a lone high surrogate)");
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    if (code == '\n') line++;
    AppendUtf8(code, text);
  }
  return true;
}

// Splits text at LF, CR LF or a lone CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The lines are views into the text, so the caller must keep it alive and unchanged.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t at = 0; at < text.size(); at++) {
    if (text[at] != '\n' && text[at] != '\r') continue;
    lines.push_back(text.substr(start, at - start));
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') at++;
    start = at + 1;
  }
  // A final line break adds no empty line: "a\r\nb\n" gives two lines. Empty text gives none,
  // which read() reports as an empty file.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads the lines of a decoded file, one at a time; hex data may continue onto following lines.
class Reader {
 public:
  // Keeps views into the text, which must outlive the reader. Sections are appended to the
  // caller's vector as they are completed.
  Reader(std::string_view text, std::vector<RegFileKey>* keys, RegFileError* error)
      : lines_(SplitLines(text)), keys_(keys), error_(error) {}

  bool read() {
    if (lines_.empty()) return fail("the file is empty");
    std::string_view header = TrimEnd(lines_[0]);
    if (header != Version5Header && header != Version4Header)
      return fail("not a registry file: the first line must be \"Windows Registry Editor Version 5.00\" or "
                  "\"REGEDIT4\"");
    // The index is a member because nextLine() moves it over continued hex data; the loop then
    // resumes after the last line used.
    for (index_ = 1; index_ < lines_.size(); index_++) {
      line_ = lines_[index_];
      at_ = 0;
      skipBlanks();
      if (atEnd() || line_[at_] == ';') continue;
      if (line_[at_] == '[') {
        if (!readKey()) return false;
      } else if (line_[at_] == '"' || line_[at_] == '@') {
        if (!readValue()) return false;
      } else {
        return fail("expected a [key] line, a \"name\"= or @= value line, or a ; comment");
      }
    }
    return true;
  }

 private:
  // Returns false so that callers can pass the failure straight on. Inside continued hex data the
  // number is that of the continuation line, not of the line that began the value.
  bool fail(std::string what) {
    *error_ = RegFileError{static_cast<int>(index_) + 1, std::move(what)};
    return false;
  }
  bool atEnd() const { return at_ >= line_.size(); }
  void skipBlanks() {
    while (!atEnd() && IsBlank(line_[at_])) at_++;
  }
  // After a value: only blanks and a comment may follow.
  bool expectEnd() {
    skipBlanks();
    if (atEnd() || line_[at_] == ';') return true;
    return fail("unexpected text after the value");
  }
  // Takes a word such as "dword:" written in any case.
  bool consumeWord(std::string_view word) {
    // The cursor moves only on a match, so readValue() can try one word after another from the
    // same place.
    if (FoldName(line_.substr(at_, word.size())) != FoldName(word)) return false;
    at_ += word.size();
    return true;
  }

  // Only the last ] closes the line, so a name may itself contain one. "[-HKEY_CURRENT_USER\A]"
  // loses its brackets, then the minus sets the remove flag, and the rest splits into the root and
  // the path "A".
  bool readKey() {
    std::string_view text = TrimEnd(line_.substr(at_));
    if (text.size() < 2 || text.back() != ']') return fail("a key line must end with ]");
    text = text.substr(1, text.size() - 2);
    RegFileKey key;
    key.line = static_cast<int>(index_) + 1;
    key.remove = !text.empty() && text[0] == '-';
    if (key.remove) text.remove_prefix(1);
    std::string below;
    if (!SplitRootedKeyPath(text, &key.root, &below))
      return fail("the key must start with a root key such as HKEY_LOCAL_MACHINE");
    std::vector<std::string> names;
    if (SplitKeyPath(below, &names) != ERROR_SUCCESS) return fail("the key path has an empty name");
    if (key.remove && names.empty()) return fail("a root key cannot be deleted");
    key.path = JoinKeyPath(names);
    keys_->push_back(std::move(key));
    return true;
  }

  // A quoted name or string, with the escapes \\ and \".
  bool readQuoted(std::string* text) {
    // The cursor stands on the opening quote. Characters are appended to the text, so callers pass
    // an empty string.
    at_++;
    while (true) {
      if (atEnd()) return fail("a quoted name or string is not closed");
      char c = line_[at_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (atEnd() || (line_[at_] != '\\' && line_[at_] != '"'))
          return fail("a backslash in a quoted name or string must be written \\\\ (or \\\" for a quote)");
        // The escaped character is taken here, past the test for a closing quote, so \" adds a
        // quote instead of ending the text.
        c = line_[at_++];
      }
      *text += c;
    }
  }

  // Hex digits: at least one and at most `most`; false when there are none or too many.
  bool readHexNumber(size_t most, uint32_t* number) {
    // Surplus digits are consumed too and then fail the count: with a limit of 2, "1ff" is refused
    // rather than read as 1f. Leading zeros count as digits.
    size_t start = at_;
    *number = 0;
    while (!atEnd() && HexDigitValue(line_[at_]) >= 0) *number = *number << 4 | HexDigitValue(line_[at_++]);
    return at_ > start && at_ - start <= most;
  }

  // True when the rest of the line is a backslash and blanks: the data continues on the next line.
  bool atContinuation() const {
    if (atEnd() || line_[at_] != '\\') return false;
    return TrimEnd(line_.substr(at_ + 1)).empty();
  }
  bool nextLine() {
    if (index_ + 1 >= lines_.size()) return fail("the file ends inside hex data continued with \\");
    line_ = lines_[++index_];
    at_ = 0;
    skipBlanks();
    return true;
  }

  // Bytes written as hex pairs separated by commas, possibly over several lines.
  bool readHexBytes(std::string* data) {
    skipBlanks();
    // No data at all is valid and leaves the value empty. This holds only at the start; after a
    // comma a byte must follow.
    if (atEnd() || line_[at_] == ';') return true;
    while (true) {
      skipBlanks();
      // A continuation is accepted before a byte, thus after a comma: "01,\" followed by "  02"
      // gives 01 02. A backslash straight after a byte reaches expectEnd() and fails.
      if (atContinuation() && !nextLine()) return false;
      uint32_t byte;
      if (!readHexNumber(2, &byte)) return fail("expected a byte written as two hex digits");
      *data += static_cast<char>(byte);
      skipBlanks();
      if (atEnd() || line_[at_] != ',') return expectEnd();
      at_++;
    }
  }

  bool readValue() {
    if (keys_->empty()) return fail("a value line must follow a [key] line");
    if (keys_->back().remove) return fail("a value line cannot follow a [-key] line");
    RegFileValue value;
    if (line_[at_] == '@') {
      at_++;
    } else if (!readQuoted(&value.name)) {
      return false;
    }
    skipBlanks();
    if (atEnd() || line_[at_] != '=') return fail("expected = after the value name");
    at_++;
    skipBlanks();
    if (!atEnd() && line_[at_] == '-') {
      at_++;
      value.remove = true;
      if (!expectEnd()) return false;
    } else if (!atEnd() && line_[at_] == '"') {
      value.type = REG_SZ;
      if (!readQuoted(&value.data) || !expectEnd()) return false;
      // The quoted form leaves the terminator out, but the stored data has it: "ab" becomes three
      // bytes.
      value.data += '\0';
    } else if (consumeWord("dword:")) {
      uint32_t number;
      if (!readHexNumber(8, &number)) return fail("dword: needs one to eight hex digits");
      if (!expectEnd()) return false;
      value.type = REG_DWORD;
      value.data = DwordBytes(number);
    } else if (consumeWord("hex:")) {
      value.type = REG_BINARY;
      if (!readHexBytes(&value.data)) return false;
    } else if (consumeWord("hex(")) {
      if (!readHexNumber(8, &value.type) || !consumeWord("):")) return fail("hex(N): needs a type number in hex");
      if (!readHexBytes(&value.data)) return false;
    } else {
      return fail("expected a \"string\", dword:, hex:, hex(N): or - after =");
    }
    // The value joins its section only once its whole line has been accepted.
    keys_->back().values.push_back(std::move(value));
    return true;
  }

  std::vector<std::string_view> lines_;
  std::vector<RegFileKey>* keys_;
  RegFileError* error_;
  size_t index_ = 0;
  std::string_view line_;
  // Offset of the first unread character in the current line; it may equal the line's length but
  // never exceeds it, which substr() needs.
  size_t at_ = 0;
};

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

// A lone CR counts as well, because SplitLines() would end the line there.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// One string with its terminator, which "text" carries exactly.
bool IsPlainString(const RegFileValue& value) {
  // The first NUL must be the last byte, so a missing terminator or an inner NUL sends the value
  // to the hex form. The empty check matters: size() - 1 would wrap to npos and equal a failed
  // find().
  return value.type == REG_SZ && !value.data.empty() && value.data.find('\0') == value.data.size() - 1 &&
         !HasLineBreak(value.data);
}

// hex:bb,bb,... wrapped as other tools write it: lines of at most 80 characters, continued with \.
void WriteHex(std::string_view data, std::string* text, size_t lineStart) {
  for (size_t i = 0; i < data.size(); i++) {
    char pair[4];
    // Without the cast a negative char would be widened to eight digits and cut off by the buffer.
    snprintf(pair, sizeof pair, "%02x", static_cast<uint8_t>(data[i]));
    *text += pair;
    if (i + 1 == data.size()) break;
    *text += ',';
    // A line of 75 characters still takes a pair and a comma (78) and then the backslash (79).
    if (text->size() - lineStart > 75) {
      *text += "\\\n  ";
      // The new line starts at its two-blank indent, so the indent counts towards the width.
      lineStart = text->size() - 2;
    }
  }
}

void WriteValue(const RegFileValue& value, std::string* text) {
  // Taken before the name is written, so that the name counts towards the width of the first hex
  // line.
  size_t lineStart = text->size();
  *text += value.name.empty() ? std::string("@") : Quoted(value.name);
  *text += '=';
  char prefix[32];
  if (value.remove) {
    *text += '-';
  } else if (IsPlainString(value)) {
    *text += Quoted(std::string_view(value.data).substr(0, value.data.size() - 1));
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    snprintf(prefix, sizeof prefix, "dword:%08x", static_cast<uint32_t>(LittleEndianNumber(value.data)));
    *text += prefix;
  } else {
    // Data that does not fit its type's own form also ends here: a REG_DWORD of three bytes is
    // written as hex(4): and keeps its length.
    if (value.type == REG_BINARY)
      snprintf(prefix, sizeof prefix, "hex:");
    else
      snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    *text += prefix;
    WriteHex(value.data, text, lineStart);
  }
  *text += '\n';
}

}  // namespace

std::string DwordBytes(uint32_t number) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(number >> shift & 0xFF);
  return bytes;
}

// Goes from the last byte to the first: 78 56 34 12 gives 0x12345678. No bytes give 0; beyond
// eight, only the first eight count.
uint64_t LittleEndianNumber(std::string_view bytes) {
  uint64_t number = 0;
  for (size_t i = bytes.size(); i-- > 0;) number = number << 8 | static_cast<uint8_t>(bytes[i]);
  return number;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// After a failure the vector still holds the sections completed before the error, so the result
// must be checked before using them.
bool ReadRegFile(std::string_view bytes, std::vector<RegFileKey>* keys, RegFileError* error) {
  keys->clear();
  std::string text;
  if (!DecodeText(bytes, &text, error)) return false;
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    *error = RegFileError{static_cast<int>(SplitLines(text.substr(0, nul + 1)).size()), "a NUL character"};
    return false;
  }
  return Reader(text, keys, error).read();
}

// On failure the text is left partly written and the problem names the key or value.
bool WriteRegFile(const std::vector<RegFileKey>& keys, std::string* text, std::string* problem) {
  *text = std::string(Version5Header) + "\n";
  for (const RegFileKey& key : keys) {
    if (HasLineBreak(key.path)) {
      *problem = "the key name \"" + key.path + "\" holds a line break";
      return false;
    }
    *text += key.remove ? "\n[-" : "\n[";
    *text += RootKeyName(key.root);
    if (!key.path.empty()) *text += "\\" + key.path;
    *text += "]\n";
    for (const RegFileValue& value : key.values) {
      // Only names are refused; a line break in string data is carried by the hex form.
      if (HasLineBreak(value.name)) {
        *problem = "the value name \"" + value.name + "\" under " + key.path + " holds a line break";
        return false;
      }
      WriteValue(value, text);
    }
  }
  return true;
}

}  // namespace vq
