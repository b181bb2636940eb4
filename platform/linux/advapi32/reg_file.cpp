// The .reg text format: reading "REGEDIT4" and "Windows Registry Editor Version 5.00" files into key
// sections, and writing key sections back as text.
#include "reg_file.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "registry_path.h"
#include "registry_text.h"

namespace vq {

namespace {

const char* const Version5Header = "Windows Registry Editor Version 5.00";
const char* const Version4Header = "REGEDIT4";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Turns the file's bytes into UTF-8 text: UTF-16LE after its BOM is converted, a UTF-8 BOM dropped, and a
// file in another Unicode encoding refused on line 1.
bool DecodeText(std::string_view bytes, std::string* text, RegFileError* error) {
  auto fail = [&](int line, std::string what) {
    *error = RegFileError{line, std::move(what)};
    return false;
  };
  const char* const readable = "; .reg files are read in UTF-8 or in UTF-16LE with its byte order mark";
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    text->assign(bytes.substr(3));
    return true;
  }
  if (bytes.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4) ||
      bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4))
    return fail(1, std::string("the file is UTF-32 text") + readable);
  if (bytes.substr(0, 2) == "\xFE\xFF") return fail(1, std::string("the file is UTF-16BE text") + readable);
  if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0'))
    return fail(1, std::string("the file is UTF-16 text without a byte order mark") + readable);
  if (bytes.substr(0, 2) != "\xFF\xFE") {
    text->assign(bytes);
    return true;
  }
  text->clear();
  std::string problem;
  if (AppendUtf16AsUtf8(bytes.substr(2), text, &problem)) return true;
  int line = 1;
  for (char c : *text) line += c == '\n';
  return fail(line, problem);
}

// A byte as people name it in a message: 0xE9.
std::string HexByte(char byte) {
  char name[8];
  snprintf(name, sizeof name, "0x%02X", static_cast<uint8_t>(byte));
  return name;
}

// Converts text in a Windows code page to UTF-8. False with the offset of the first byte that is no character of
// that code page, or npos when the code page is unknown here.
bool CodePageToUtf8(std::string_view bytes, int codePage, std::string* text, size_t* bad) {
  *bad = std::string_view::npos;
  iconv_t convert = iconv_open("UTF-8", ("CP" + std::to_string(codePage)).c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) return false;
  text->assign(bytes.size() * 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* out = text->data();
  size_t outLeft = text->size();
  bool converted = iconv(convert, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
  if (!converted && errno != E2BIG) *bad = bytes.size() - inLeft;
  iconv_close(convert);
  text->resize(text->size() - outLeft);
  return converted;
}

// Splits text at LF, CR LF or a lone CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t at = 0; at < text.size(); at++) {
    if (text[at] != '\n' && text[at] != '\r') continue;
    lines.push_back(text.substr(start, at - start));
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') at++;
    start = at + 1;
  }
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
  // codePage: the Windows code page the file's text and its hex(N) strings were written in, 0 for UTF-8.
  Reader(std::string_view text, int codePage, std::vector<RegFileKey>* keys, RegFileError* error)
      : lines_(SplitLines(text)), codePage_(codePage), keys_(keys), error_(error) {}

  bool read() {
    if (lines_.empty()) return fail("the file is empty");
    std::string_view header = TrimEnd(lines_[0]);
    if (header != Version5Header && header != Version4Header)
      return fail("not a registry file: the first line must be \"Windows Registry Editor Version 5.00\" or "
                  "\"REGEDIT4\"");
    unicode_ = header == Version5Header;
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
  bool fail(std::string what) { return failAt(index_, std::move(what)); }
  bool failAt(size_t index, std::string what) {
    *error_ = RegFileError{static_cast<int>(index) + 1, std::move(what)};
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
    if (FoldName(line_.substr(at_, word.size())) != FoldName(word)) return false;
    at_ += word.size();
    return true;
  }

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
    at_++;
    while (true) {
      if (atEnd()) return fail("a quoted name or string is not closed");
      char c = line_[at_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (atEnd() || (line_[at_] != '\\' && line_[at_] != '"'))
          return fail("a backslash in a quoted name or string must be written \\\\ (or \\\" for a quote)");
        c = line_[at_++];
      }
      *text += c;
    }
  }

  // Hex digits: at least one and at most `most`; false when there are none or too many.
  bool readHexNumber(size_t most, uint32_t* number) {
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
    if (atEnd() || line_[at_] == ';') return true;
    while (true) {
      skipBlanks();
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
    size_t first = index_;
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
      // Version 5.00 files hold the string types as UTF-16LE, REGEDIT4 files as single bytes (in the file's
      // code page).
      if (unicode_ && IsStringType(value.type)) {
        std::string text, problem;
        if (!AppendUtf16AsUtf8(value.data, &text, &problem))
          return failAt(first, "hex(" + std::to_string(value.type) + ") data is UTF-16LE text here: " + problem);
        value.data = std::move(text);
      } else if (codePage_ && IsStringType(value.type)) {
        std::string text;
        size_t bad;
        if (!CodePageToUtf8(value.data, codePage_, &text, &bad))
          return failAt(first, "hex(" + std::to_string(value.type) + ") data holds the byte " +
                                   HexByte(value.data[bad]) + ", no character of code page " +
                                   std::to_string(codePage_));
        value.data = std::move(text);
      }
    } else {
      return fail("expected a \"string\", dword:, hex:, hex(N): or - after =");
    }
    keys_->back().values.push_back(std::move(value));
    return true;
  }

  std::vector<std::string_view> lines_;
  int codePage_;
  bool unicode_ = false;  // a version 5.00 file
  std::vector<RegFileKey>* keys_;
  RegFileError* error_;
  size_t index_ = 0;
  std::string_view line_;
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

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// One string with its terminator, which "text" carries exactly.
bool IsPlainString(const RegFileValue& value) {
  return value.type == REG_SZ && !value.data.empty() && value.data.find('\0') == value.data.size() - 1 &&
         !HasLineBreak(value.data);
}

// hex:bb,bb,... wrapped as other tools write it: lines of at most 80 characters, continued with \.
void WriteHex(std::string_view data, std::string* text, size_t lineStart) {
  for (size_t i = 0; i < data.size(); i++) {
    char pair[4];
    snprintf(pair, sizeof pair, "%02x", static_cast<uint8_t>(data[i]));
    *text += pair;
    if (i + 1 == data.size()) break;
    *text += ',';
    if (text->size() - lineStart > 75) {
      *text += "\\\n  ";
      lineStart = text->size() - 2;
    }
  }
}

void WriteValue(const RegFileValue& value, std::string* text) {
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
    if (value.type == REG_BINARY)
      snprintf(prefix, sizeof prefix, "hex:");
    else
      snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    *text += prefix;
    // The string types as UTF-16LE, as version 5.00 files hold them.
    WriteHex(IsStringType(value.type) ? Utf16Bytes(value.data) : value.data, text, lineStart);
  }
  *text += '\n';
}

}  // namespace

std::string DwordBytes(uint32_t number) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(number >> shift & 0xFF);
  return bytes;
}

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

bool ReadRegFile(std::string_view bytes, std::vector<RegFileKey>* keys, RegFileError* error, int codePage) {
  keys->clear();
  std::string text;
  if (!DecodeText(bytes, &text, error)) return false;
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    *error = RegFileError{static_cast<int>(SplitLines(text.substr(0, nul + 1)).size()), "a NUL character"};
    return false;
  }
  // regedit writes REGEDIT4 files in the system's ANSI code page: one that is not UTF-8 is read in it.
  const std::vector<std::string_view> lines = SplitLines(text);
  const bool ansi = !lines.empty() && TrimEnd(lines[0]) == Version4Header && !IsUtf8(text);
  if (!ansi) return Reader(text, 0, keys, error).read();
  std::string converted;
  size_t bad;
  if (!CodePageToUtf8(text, codePage, &converted, &bad)) {
    if (bad == std::string_view::npos) {
      *error = RegFileError{1, "the file is not UTF-8, and code page " + std::to_string(codePage) + " is unknown"};
    } else {
      *error = RegFileError{static_cast<int>(SplitLines(text.substr(0, bad + 1)).size()),
                            "the file is not UTF-8, and the byte " + HexByte(text[bad]) +
                                " is no character of code page " + std::to_string(codePage)};
    }
    return false;
  }
  return Reader(converted, codePage, keys, error).read();
}

std::string Utf16RegFile(std::string_view text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return "\xFF\xFE" + Utf16Bytes(lines);
}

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
