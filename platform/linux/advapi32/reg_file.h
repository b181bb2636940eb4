// The .reg text format: reading "REGEDIT4" and "Windows Registry Editor Version 5.00" files into key
// sections, and writing key sections back as text.
//
// Text and bytes: the hive holds ANSI bytes, and this format reads and writes them as UTF-8. A UTF-16LE
// file (with its BOM) is converted to UTF-8; a UTF-8 file (with or without a BOM) is taken byte for byte, and
// a REGEDIT4 file that is not UTF-8 is converted from its code page (ReadRegFile);
// a file in another Unicode encoding (UTF-16BE, UTF-32, UTF-16 without a BOM) is refused on line 1. So a
// key name, value name or string holds the UTF-8 bytes of its text. Bytes that are not UTF-8 cross a
// UTF-16 form as the lone surrogates U+DC80..U+DCFF, one for each byte, and come back unchanged.
//
// hex(N): data are raw bytes, except for the string types (hex(1) REG_SZ, hex(2) REG_EXPAND_SZ, hex(7)
// REG_MULTI_SZ): a "Windows Registry Editor Version 5.00" file holds them as UTF-16LE, converted to and from
// UTF-8 like the text, and a "REGEDIT4" file as single bytes, taken as they are (converted from the code page
// like the text in a file that is not UTF-8). Lines end with LF, CR LF or CR.
//
// Syntax read: the header line; [ROOT\KEY] and [-ROOT\KEY]; "name"="string" with the escapes \\ and \";
// @= for the default value; dword:XXXXXXXX; hex:bb,bb,... and hex(N):bb,... continued over lines that end
// with a backslash; "name"=- to delete a value; comment lines and comments after a value starting with ";";
// blank lines. Anything else is refused with its line number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win_registry.h"

namespace vq {

struct RegFileValue {
  std::string name;     // "" for the default value (@)
  bool remove = false;  // "name"=-
  DWORD type = REG_NONE;
  std::string data;
};

struct RegFileKey {
  HKEY root = nullptr;  // a predefined root key
  std::string path;     // the names below the root, joined by single backslashes
  bool remove = false;  // [-ROOT\KEY]: the key and everything below it
  int line = 0;         // the line of its [ROOT\KEY] header
  std::vector<RegFileValue> values;
};

struct RegFileError {
  int line = 0;
  std::string what;
};

// Value bytes shared by the reader, the writer and vqreg: a REG_DWORD's four little-endian bytes; the
// number in little-endian bytes (a REG_DWORD or REG_QWORD); a hex digit's value, or -1.
std::string DwordBytes(uint32_t number);
uint64_t LittleEndianNumber(std::string_view bytes);
int HexDigitValue(char c);

// Reads a .reg file's bytes. False, with the line and what is wrong, when it is not a well-formed file. A
// "REGEDIT4" file that is not well-formed UTF-8 is ANSI text, as regedit writes it: it is read in the Windows
// code page `codePage` (1252 by default, regedit's on Western systems), its strings and its hex(1), hex(2) and
// hex(7) data converted to UTF-8.
bool ReadRegFile(std::string_view bytes, std::vector<RegFileKey>* keys, RegFileError* error, int codePage = 1252);

// Writes key sections as "Windows Registry Editor Version 5.00" text in UTF-8, lines ending with LF. A
// REG_SZ value is written as "text" when it is one terminated string without line breaks, otherwise as
// hex(1):; REG_EXPAND_SZ as hex(2):, REG_MULTI_SZ as hex(7):, REG_DWORD as dword:, REG_BINARY as hex:, any
// other type (REG_QWORD: hex(b):) as hex(N):. False, saying why, when a name holds a line break, which the
// format cannot carry.
bool WriteRegFile(const std::vector<RegFileKey>& keys, std::string* text, std::string* problem);

// The text as regedit writes its files: a UTF-16LE BOM, UTF-16LE text, lines ending with CR LF.
std::string Utf16RegFile(std::string_view text);

}  // namespace vq
