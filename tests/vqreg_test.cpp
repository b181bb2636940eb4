// vqreg against the sandbox's hive: the example product key, the .reg syntax, refused files, export and
// import round trip, exit codes, and a second process writing while this one reads.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "registry_store.h"
#include "support/sandbox.h"
#include "win32.h"

namespace {

const char* const ProductKey = "Software\\Quorvane\\Velmora\\Q";
const char* const Header = "Windows Registry Editor Version 5.00\n\n";

// Binary mode keeps NULs and line ends, so hives and UTF-16 exports compare byte for byte. A file
// that cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A value as read back through the registry calls; found is false when the key or value is absent.
struct Read {
  bool found = false;
  DWORD type = REG_NONE;
  std::string data;
  // Compares all three fields, so a value matches only with the right type and the exact bytes,
  // terminators included. A value expected to be absent must equal Read{}, type REG_NONE and no
  // data.
  bool operator==(const Read&) const = default;
};

// A missing key returns the default Read. A present value takes two queries: the first, without a
// buffer, gives the byte count, the second fills the string sized to it. An empty value gives
// found with no data.
Read ReadValue(const std::string& key, const std::string& name) {
  Read read;
  HKEY handle;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return read;
  DWORD size = 0;
  if (RegQueryValueExA(handle, name.c_str(), nullptr, &read.type, nullptr, &size) == ERROR_SUCCESS) {
    read.data.resize(size);
    read.found = RegQueryValueExA(handle, name.c_str(), nullptr, &read.type, (LPBYTE)read.data.data(), &size) ==
                 ERROR_SUCCESS;
  }
  RegCloseKey(handle);
  return read;
}

// UTF-16LE bytes, as regedit writes its files and version 5.00 string data.
std::string Utf16(std::u16string_view text) {
  std::string bytes;
  // The braces build a two-character string, so a zero high byte is kept: U+00E9 becomes E9 00.
  // Characters beyond U+FFFF are already two units in the literal, so U+1F600 (D83D DE00) becomes
  // 3D D8 00 DE.
  for (char16_t c : text) bytes += std::string{(char)(c & 0xFF), (char)(c >> 8)};
  return bytes;
}

// Registry string data counts its terminator, so the NUL is part of the expected bytes.
Read Text(const std::string& text) { return Read{true, REG_SZ, text + '\0'}; }
// The bytes are taken as given, with no terminator added. Data holding a NUL must come as
// std::string(literal, length), since a bare literal would end at its first NUL.
Read Bytes(DWORD type, const std::string& bytes) { return Read{true, type, bytes}; }

// Every key below `path` with its values in order, as one text, read through the registry calls.
void Dump(const std::string& path, std::string* out) {
  HKEY key;
  // An empty path opens HKEY_LOCAL_MACHINE itself, which is how the whole hive is dumped. A failed
  // ASSERT leaves just this call, not the calls above it in the recursion.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << path;
  DWORD subKeys, maxSubKey, values, maxName, maxData;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  *out += "[" + path + "]\n";
  // The longest name is reported without its terminator, hence the extra character. The data size
  // is already in bytes and needs none.
  std::string name(maxName + 1, '\0'), data(maxData, '\0');
  for (DWORD i = 0; i < values; i++) {
    // Both lengths go in as buffer sizes and come back as actual sizes, so they are set again for
    // each value. Otherwise a short name would leave too little room for a longer one after it.
    DWORD nameLength = maxName + 1, size = maxData, type;
    ASSERT_EQ(RegEnumValueA(key, i, name.data(), &nameLength, nullptr, &type, (LPBYTE)data.data(), &size),
              ERROR_SUCCESS);
    *out += "\"" + name.substr(0, nameLength) + "\" " + std::to_string(type) + " " + data.substr(0, size) + "\n";
  }
  std::string subKey(maxSubKey + 1, '\0');
  for (DWORD i = 0; i < subKeys; i++) {
    DWORD length = maxSubKey + 1;
    ASSERT_EQ(RegEnumKeyExA(key, i, subKey.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Below the root no backslash is put in front, giving "Software" and not "\Software". Each
    // level has its own name buffer, so the recursion does not disturb the enumeration going on
    // here.
    Dump((path.empty() ? "" : path + "\\") + subKey.substr(0, length), out);
  }
  RegCloseKey(key);
}

// Fixture for tests that look at one hive from two sides: through registry calls made in this
// process, and through the vqreg program run as a command. Both must agree on what is stored.
class VqregTest : public SandboxTest {
 protected:
  // The hive's own file, for tests that compare its raw bytes, remove it to start from nothing, or
  // put something else in its place.
  std::string hive() const { return prefix() + "/hklm.hive"; }
  // The arguments carry shell quoting. A backslash is doubled for the shell unless it is in single
  // quotes, so HKLM\\\\Software in a C++ literal reaches vqreg as HKLM\Software.
  CommandResult vqreg(const std::string& arguments) {
    return RunCommand(std::string(VQ_BINARY_DIR "/tools/vqreg/vqreg ") + arguments);
  }
  // Writes a .reg file into the sandbox and imports it.
  CommandResult import(const std::string& bytes, const std::string& options = "") {
    // Each call overwrites the same in.reg. The refusal tests expect messages to start with this
    // path and a line number.
    writeFile(root() + "/in.reg", bytes);
    // The options are appended directly, so they must start with a space, as " /cp 1250" does.
    return vqreg("import " + root() + "/in.reg" + options);
  }
  // Returns void because ASSERT_EQ needs that. A failure is recorded here, with vqreg's output,
  // and ends this helper rather than the calling test.
  void importExample() {
    CommandResult result = vqreg("import " VQ_SOURCE_DIR "/examples/product.reg");
    ASSERT_EQ(result.status, 0) << result.output;
  }
};

TEST_F(VqregTest, ImportsTheExampleProductKey) {
  importExample();
  std::string product = ProductKey;
  EXPECT_EQ(ReadValue(product, "File Identification"), Text("VELMORA-Q DATA"));
  EXPECT_EQ(ReadValue(product, "DFPDirName"), Text("Work;Temp"));
  // DWORD data is compared as stored, low byte first, so 2 is 02 00 00 00.
  EXPECT_EQ(ReadValue(product, "Path List Size"), Bytes(REG_DWORD, std::string("\x02\0\0\0", 4)));
  EXPECT_EQ(ReadValue(product, "Path #1"), Text("D:\\Data"));
  EXPECT_EQ(ReadValue(product, "Path #2"), Text("D:\\archive"));
  EXPECT_EQ(ReadValue(product + "\\UKOVAEval", "Executed"), Bytes(REG_DWORD, std::string(4, '\0')));
  EXPECT_EQ(ReadValue(product + "\\UKOVAPro", "Version"), Text("7.2.0"));
  EXPECT_EQ(ReadValue(product + "\\UTESKBase", "Executed"), Bytes(REG_DWORD, std::string("\x01\0\0\0", 4)));

  CommandResult query = vqreg("query HKLM\\\\Software\\\\Quorvane\\\\Velmora\\\\Q");
  EXPECT_EQ(query.status, 0);
  // A query without a value name lists the key's values in file order, then its direct subkeys by
  // path alone, without their values. Numbers are shown in hexadecimal.
  EXPECT_EQ(query.output,
            "\nHKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q\n"
            "    File Identification    REG_SZ    VELMORA-Q DATA\n"
            "    DFPDirName    REG_SZ    Work;Temp\n"
            "    Path List Size    REG_DWORD    0x2\n"
            "    Path #1    REG_SZ    D:\\Data\n"
            "    Path #2    REG_SZ    D:\\archive\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q\\UKOVAEval\n"
            "HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q\\UKOVAPro\n"
            "HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q\\UTESKBase\n");
  // Key and value names are found whatever their case, and the output shows the spelling that was
  // stored, not the one typed.
  query = vqreg("query 'hkey_local_machine\\software\\quorvane\\velmora\\q\\ukovapro' version");
  EXPECT_EQ(query.status, 0);
  EXPECT_EQ(query.output, "\nHKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q\\UKOVAPro\n"
                          "    Version    REG_SZ    7.2.0\n");
}

TEST_F(VqregTest, ReadsTheRegFileSyntax) {
  const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\Syntax]\n";
  // The name and text are outside ASCII, so this case shows that both are converted: they go in as
  // UTF-16 and are read back through the registry calls as UTF-8.
  const std::string utf16 = "\xFF\xFE" + Utf16(u"Windows Registry Editor Version 5.00\r\n[HKLM\\Software\\Syntax]\r\n"
                                               u"\"caf\u00e9\"=\"\u00e9t\u00e9 \U0001F600\"\r\n");
  // The header decides how hex(2) and hex(7) bytes are read: as single-byte text under REGEDIT4,
  // as UTF-16LE under version 5.00. The same "%X%" is thus 25,58,25,00 in one and
  // 25,00,58,00,25,00,00,00 in the other.
  const std::string regedit4 = "REGEDIT4\n\n" + key;
  // In the continued hex(7) case, 62 00, 00 00, e9 00, 00 00, 61 00, 00 00, 00 00 are seven UTF-16
  // units. They become b, NUL, é, NUL, a, NUL, NUL, which is 8 bytes because é takes two in UTF-8.
  // In "later value wins", "W" replaces "w" together with its type, as names ignore case.
  const struct {
    const char* what;
    std::string file;
    const char* name;
    Read expected;
  } cases[] = {
      {"escapes", Header + key + "\"a\"=\"C:\\\\x \\\"q\\\"\"\n", "a", Text("C:\\x \"q\"")},
      {"name with escapes", Header + key + "\"a\\\\b\\\"c\"=\"v\"\n", "a\\b\"c", Text("v")},
      {"semicolon in a string", Header + key + "\"a\"=\"Work;Temp\" ; a comment\n", "a", Text("Work;Temp")},
      {"default value", Header + key + "@=\"d\"\n", "", Text("d")},
      {"dword", Header + key + "\"n\"=dword:0000002a\n", "n", Bytes(REG_DWORD, std::string("\x2a\0\0\0", 4))},
      {"short dword in capitals", Header + key + "\"n\" = DWORD:FF\n", "n", Bytes(REG_DWORD, std::string("\xff\0\0\0", 4))},
      {"hex", Header + key + "\"b\"=hex:00,ff,10\n", "b", Bytes(REG_BINARY, std::string("\x00\xff\x10", 3))},
      {"hex(7) continued, every string in order",
       Header + key + "\"m\"=hex(7):62,00,00,00,\\\n  e9,00,00,00,\\\n\t61,00,00,00,00,00\n",
       "m", Bytes(REG_MULTI_SZ, std::string("b\0\xC3\xA9\0a\0\0", 8))},
      {"hex(2) as UTF-16LE", Header + key + "\"e\"=hex(2):25,00,58,00,25,00,00,00\n", "e",
       Bytes(REG_EXPAND_SZ, std::string("%X%\0", 4))},
      {"hex(1) beyond U+FFFF", Header + key + "\"s\"=hex(1):3d,d8,00,de,00,00\n", "s", Text("\xF0\x9F\x98\x80")},
      {"REGEDIT4 hex(2) as single bytes", regedit4 + "\"e\"=hex(2):25,58,25,00\n", "e",
       Bytes(REG_EXPAND_SZ, std::string("%X%\0", 4))},
      {"REGEDIT4 hex(7) as single bytes", regedit4 + "\"m\"=hex(7):61,00,62,00,00\n", "m",
       Bytes(REG_MULTI_SZ, std::string("a\0b\0\0", 5))},
      {"hex(b) qword", Header + key + "\"q\"=hex(b):08,07,06,05,04,03,02,01\n", "q",
       Bytes(REG_QWORD, "\x08\x07\x06\x05\x04\x03\x02\x01")},
      {"empty hex(0)", Header + key + "\"e\"=hex(0):\n", "e", Bytes(REG_NONE, "")},
      {"comments and blank lines", std::string(Header) + "; first\n\n" + key + "  ; indented\n\"c\"=\"x\"\n\n", "c",
       Text("x")},
      {"REGEDIT4", regedit4 + "\"v\"=\"4\"\n", "v", Text("4")},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + std::string(Header) + key + "\"u\"=\"\xC3\xA9\"\n", "u", Text("\xC3\xA9")},
      {"CR LF lines", "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\Software\\Syntax]\r\n\"r\"=\"x\"\r\n", "r",
       Text("x")},
      {"UTF-16LE with BOM", utf16, "caf\xC3\xA9", Text("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80")},
      {"value deleted", Header + key + "\"gone\"=\"x\"\n\"gone\"=-\n", "gone", Read{}},
      {"later value wins", Header + key + "\"w\"=\"1\"\n" + key + "\"W\"=dword:2\n", "w",
       Bytes(REG_DWORD, std::string("\x02\0\0\0", 4))},
  };
  for (const auto& c : cases) {
    CommandResult result = import(c.file);
    EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
    EXPECT_EQ(ReadValue("Software\\Syntax", c.name), c.expected) << c.what;
    // The key must be gone before the next case. Two cases expect the same value "e", so a
    // leftover from the first would hide a failure of the second.
    ASSERT_EQ(vqreg("delete HKLM\\\\Software\\\\Syntax").status, 0) << c.what;
  }

  // [-KEY] removes the key with everything below it.
  importExample();
  CommandResult result = import(std::string(Header) + "[-HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora]\n");
  EXPECT_EQ(result.status, 0) << result.output;
  HKEY handle;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Velmora", 0, KEY_READ, &handle),
            ERROR_FILE_NOT_FOUND);
  // The deletion stops at the key named: its parent is still there.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorvane", 0, KEY_READ, &handle), ERROR_SUCCESS);
  RegCloseKey(handle);
}

// regedit writes REGEDIT4 files in the system's ANSI code page: one that is not UTF-8 is read in Windows-1252, or
// in the code page named, text and hex(N) strings alike, and stored as UTF-8. A file that is UTF-8 is read as UTF-8;
// one that mixes is not UTF-8, so its UTF-8 bytes are read as Windows-1252 characters too, as regedit would.
TEST_F(VqregTest, ReadsARegedit4FileThatIsNotUtf8InItsCodePage) {
  const std::string regedit4 = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Ansi]\r\n";
  // In the hex(1) case the raw E9 in "a" is what makes the file not UTF-8, since hex digits are
  // plain ASCII. In the mixed file C3 A9 is read as two characters, Ã and ©, stored as C3 83 C2
  // A9. The literal "\xE9" "es" is split because a hex escape would take the following e as
  // another digit.
  const struct {
    const char* what;
    std::string file;
    const char* options;
    const char* name;
    Read expected;
  } cases[] = {
      {"the byte E9", regedit4 + "\"Path #1\"=\"D:\\\\Donn\xE9" "es\"\r\n", "", "Path #1", Text("D:\\Donn\xC3\xA9" "es")},
      {"hex(1) bytes in an ANSI file", regedit4 + "\"a\"=\"\xE9\"\r\n\"h\"=hex(1):44,e9,00\r\n", "", "h",
       Text("D\xC3\xA9")},
      {"a UTF-8 file", regedit4 + "\"u\"=\"\xC3\xA9\"\r\n", "", "u", Text("\xC3\xA9")},
      {"a file that mixes", regedit4 + "\"m\"=\"\xC3\xA9\"\r\n\"n\"=\"\xE9\"\r\n", "", "m", Text("\xC3\x83\xC2\xA9")},
      {"code page 1250 named", regedit4 + "\"c\"=\"\xC4\xE8\"\r\n", " /cp 1250", "c", Text("\xC3\x84\xC4\x8D")},
  };
  for (const auto& c : cases) {
    CommandResult result = import(c.file, c.options);
    EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
    EXPECT_EQ(ReadValue("Software\\Ansi", c.name), c.expected) << c.what;
    ASSERT_EQ(vqreg("delete HKLM\\\\Software\\\\Ansi").status, 0) << c.what;
  }
  // A byte that is no character of the code page: refused with its line, nothing written.
  CommandResult refused = import(regedit4 + "\"ok\"=\"x\"\r\n\"d\"=\"\x81\"\r\n");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.output.find("in.reg:5: the file is not UTF-8, and the byte 0x81 is no character of code page 1252"),
            std::string::npos)
      << refused.output;
  // The good value stands on the line before the bad one, so its absence shows that nothing is
  // stored ahead of the error.
  EXPECT_FALSE(ReadValue("Software\\Ansi", "ok").found);
}

// Each malformed file starts with a good section, so a partial import would show in the hive.
TEST_F(VqregTest, RefusesAMalformedFileWithItsLineAndWritesNothing) {
  importExample();
  // Taken after the example import, so there is real content to lose. Comparing raw bytes catches
  // a rewrite that the registry calls would not show.
  const std::string before = ReadBytes(hive());
  const std::string good = std::string(Header) + "[HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q]\n" +
                           "\"Path #3\"=\"D:\\\\New\"\n";
  std::string lone = std::string("\xFF\xFE", 2);
  for (char c : std::string("REGEDIT4\n\n[HKLM\\X]\n\"a\"=\"")) lone += std::string{c, '\0'};
  lone += std::string("\x00\xDC", 2);
  const struct {
    const char* what;
    std::string file;
    int line;
  } cases[] = {
      {"no header", "REGEDIT5\n[HKLM\\X]\n", 1},
      {"string not closed", good + "\"a\"=\"open\n", 5},
      {"unknown escape", good + "\"a\"=\"C:\\x\"\n", 5},
      {"dword too long", good + "\"a\"=dword:123456789\n", 5},
      {"bad hex byte", good + "\"a\"=hex:01,0g\n", 5},
      {"trailing comma", good + "\"a\"=hex:01,\n", 5},
      {"continued past the end", good + "\"a\"=hex:01,\\\n", 5},
      {"text after a value", good + "\"a\"=\"x\" y\n", 5},
      {"no =", good + "\"a\" \"x\"\n", 5},
      {"unknown type", good + "\"a\"=qword:1\n", 5},
      {"value before any key", std::string(Header) + "\"a\"=\"x\"\n", 3},
      {"value under a deleted key", good + "[-HKLM\\Software\\Other]\n\"a\"=\"x\"\n", 6},
      {"unknown root", good + "[HKEY_NOWHERE\\Software]\n", 5},
      {"other root", good + "[HKEY_CURRENT_USER\\Software]\n", 5},
      {"empty key name", good + "[HKLM\\Software\\\\X]\n", 5},
      {"key line not closed", good + "[HKLM\\Software\n", 5},
      {"stray line", good + "Path=1\n", 5},
      {"NUL character", good + std::string("\"a\"=\"x\0\"\n", 8), 5},
      {"lone UTF-16 surrogate", lone, 4},
      {"odd hex(2) bytes", good + "\"a\"=hex(2):25,00,58\n", 5},
      {"lone surrogate in continued hex(7)", good + "\"a\"=hex(7):61,00,00,d8,\\\n  00,00,00,00\n", 5},
  };
  for (const auto& c : cases) {
    CommandResult result = import(c.file);
    EXPECT_EQ(result.status, 2) << c.what << ": " << result.output;
    // Position 0 means that the message begins with the file and line, with nothing printed before
    // it.
    EXPECT_EQ(result.output.find(root() + "/in.reg:" + std::to_string(c.line) + ": "), 0u)
        << c.what << ": " << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << c.what << ": " << result.output;
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing two whole binary
    // hives.
    EXPECT_TRUE(ReadBytes(hive()) == before) << c.what << ": the hive changed";
  }
  EXPECT_FALSE(ReadValue(ProductKey, "Path #3").found);
}

// A file that cannot be read at all, or is in an encoding vqreg does not read, is refused in one line
// naming it and the reason, with exit code 2.
TEST_F(VqregTest, RefusesAFileItCannotRead) {
  importExample();
  const std::string before = ReadBytes(hive());
  const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\Software\\Locked]\r\n";
  writeFile(root() + "/locked.reg", text);
  // Without any permission bits the file serves two cases: it cannot be opened for reading, and as
  // a path component it is not a directory.
  ASSERT_EQ(chmod((root() + "/locked.reg").c_str(), 0), 0);
  // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so the two zero bytes after
  // it are what tells the encodings apart.
  std::string bigEndian = "\xFE\xFF", utf32 = "\xFF\xFE" + std::string(2, '\0');
  for (char c : text) {
    bigEndian += std::string{'\0', c};
    utf32 += std::string{c, '\0', '\0', '\0'};
  }
  writeFile(root() + "/be.reg", bigEndian);
  writeFile(root() + "/utf32.reg", utf32);
  writeFile(root() + "/no-bom.reg", Utf16(u"Windows Registry Editor Version 5.00\r\n"));
  // root reads any file: the unreadable case then runs as nobody.
  const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // Two message forms are expected: "vqreg: FILE: reason" when the file cannot be read, and
  // "FILE:1: reason" when it was read but its encoding is refused.
  const struct {
    const char* what;
    std::string file;
    std::string prefix;
    std::string message;
  } cases[] = {
      {"a folder", root(), "", "vqreg: " + root() + ": is a folder"},
      {"a missing file", root() + "/missing.reg", "", "vqreg: " + root() + "/missing.reg: No such file"},
      {"a path through a file", root() + "/locked.reg/x.reg", "",
       "vqreg: " + root() + "/locked.reg/x.reg: Not a directory"},
      {"an unreadable file", root() + "/locked.reg", asUser, "vqreg: " + root() + "/locked.reg: Permission denied"},
      {"UTF-16BE", root() + "/be.reg", "", root() + "/be.reg:1: the file is UTF-16BE text"},
      {"UTF-32LE", root() + "/utf32.reg", "", root() + "/utf32.reg:1: the file is UTF-32 text"},
      {"UTF-16LE without its byte order mark", root() + "/no-bom.reg", "",
       root() + "/no-bom.reg:1: the file is UTF-16 text without a byte order mark"},
  };
  for (const auto& c : cases) {
    // Calls RunCommand directly because the user switch must come before the program's name, where
    // the fixture's vqreg() leaves no room.
    CommandResult result = RunCommand(c.prefix + VQ_BINARY_DIR "/tools/vqreg/vqreg import '" + c.file + "'");
    EXPECT_EQ(result.status, 2) << c.what << ": " << result.output;
    EXPECT_EQ(result.output.find(c.message), 0u) << c.what << ": " << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << c.what << ": " << result.output;
    EXPECT_TRUE(ReadBytes(hive()) == before) << c.what << ": the hive changed";
  }
}

// vqreg add stores each type as reg.exe does, and query shows it as reg.exe does.
TEST_F(VqregTest, AddsAndShowsEachType) {
  const std::string key = "'HKLM\\Software\\Types'";
  // In /d a list's strings are parted by a backslash and a zero, typed as two characters.
  // one\0téo\0three is stored as 3+1+4+1+5 bytes and two closing NULs, 16 in all, and shown again
  // in the typed form. Without /t the type is REG_SZ.
  const struct {
    const char* arguments;
    const char* name;
    Read stored;
    const char* shown;
  } cases[] = {
      {"/v s /d 'caf\xC3\xA9'", "s", Text("caf\xC3\xA9"), "    s    REG_SZ    caf\xC3\xA9\n"},
      {"/v e /t REG_EXPAND_SZ /d '%SystemRoot%\\x'", "e", Bytes(REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15)),
       "    e    REG_EXPAND_SZ    %SystemRoot%\\x\n"},
      {"/v m /t REG_MULTI_SZ /d 'one\\0t\xC3\xA9o\\0three'", "m",
       Bytes(REG_MULTI_SZ, std::string("one\0t\xC3\xA9o\0three\0\0", 16)),
       "    m    REG_MULTI_SZ    one\\0t\xC3\xA9o\\0three\n"},
      {"/v one /t REG_MULTI_SZ /d only", "one", Bytes(REG_MULTI_SZ, std::string("only\0\0", 6)),
       "    one    REG_MULTI_SZ    only\n"},
      {"/v d /t REG_DWORD /d 42", "d", Bytes(REG_DWORD, std::string("\x2a\0\0\0", 4)), "    d    REG_DWORD    0x2a\n"},
      {"/v q /t REG_QWORD /d 0x0102030405060708", "q", Bytes(REG_QWORD, "\x08\x07\x06\x05\x04\x03\x02\x01"),
       "    q    REG_QWORD    0x102030405060708\n"},
      {"/v b /t REG_BINARY /d 0aFF", "b", Bytes(REG_BINARY, "\x0a\xff"), "    b    REG_BINARY    0AFF\n"},
      {"/ve /d default", "", Text("default"), "    (Default)    REG_SZ    default\n"},
  };
  // Collects the lines expected from the one query at the end, which must list the values in the
  // order they were added.
  std::string all = "\nHKEY_LOCAL_MACHINE\\Software\\Types\n";
  for (const auto& c : cases) {
    CommandResult added = vqreg("add " + key + " " + c.arguments);
    ASSERT_EQ(added.status, 0) << c.arguments << ": " << added.output;
    EXPECT_EQ(ReadValue("Software\\Types", c.name), c.stored) << c.arguments;
    all += c.shown;
  }
  EXPECT_EQ(vqreg("query " + key).output, all);

  // The numbers are one past the largest that fits: 2 to the 64th and 2 to the 32nd. An empty
  // string within a list is refused because REG_MULTI_SZ ends at an empty string, so "b" would be
  // lost to readers.
  const struct {
    const char* arguments;
    const char* output;
  } refused[] = {
      {"/v m /t REG_MULTI_SZ /d 'a\\0\\0b'", "empty string"},
      {"/v q /t REG_QWORD /d 18446744073709551616", "REG_QWORD data must be"},
      {"/v d /t REG_DWORD /d 4294967296", "REG_DWORD data must be"},
  };
  for (const auto& c : refused) {
    CommandResult result = vqreg("add " + key + " " + c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments << ": " << result.output;
    EXPECT_NE(result.output.find(c.output), std::string::npos) << c.arguments << ": " << result.output;
  }
}

TEST_F(VqregTest, ExportThenImportGivesTheSameHive) {
  importExample();
  HKEY key;
  // The name holds a "]" to show that the first one does not end a key line, and an é to show that
  // key names are converted too. The registry calls are used here so that vqreg's own parsing
  // plays no part in the setup.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Odd ] Names\\Caf\xC3\xA9 Key", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Bytes 0 to 199 take in NUL, line breaks, quotes, the backslash and values above 0x7F.
  std::string binary;
  for (int i = 0; i < 200; i++) binary += (char)i;
  // Much of this data does not fit a plain quoted string: text without its terminator, a NUL or
  // line break inside, a DWORD of three bytes, bytes that are not UTF-8. Each must come back with
  // the same type and the same bytes.
  const struct {
    const char* name;
    DWORD type;
    std::string data;
  } values[] = {{"quotes \"and\" \\slashes\\", REG_SZ, std::string("say \"hi\" C:\\x\0", 15)},
                {"", REG_SZ, std::string("default\0", 8)},
                {"removed later", REG_SZ, std::string("x\0", 2)},
                {"latin-1 byte", REG_SZ, std::string("caf\xE9\0", 5)},
                {"unterminated", REG_SZ, "abc"},
                {"empty", REG_SZ, ""},
                {"inner NUL", REG_SZ, std::string("a\0b\0", 4)},
                {"line break", REG_SZ, std::string("one\ntwo\0", 8)},
                {"long binary", REG_BINARY, binary},
                {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
                {"three-byte dword", REG_DWORD, "\x01\x02\x03"},
                {"qword", REG_QWORD, std::string("\1\0\0\0\0\0\0\0", 8)},
                {"Mixed Case", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
                {"expand", REG_EXPAND_SZ, std::string("%A%\xC3\xA9\0", 6)},
                {"latin-1 expand", REG_EXPAND_SZ, std::string("%A%\x80\xFF\0", 6)},
                {"overlong, surrogate and five-bit lead UTF-8", REG_MULTI_SZ,
                 std::string("\xC0\x80\0\xED\xA0\x80\0\xFB\xBB\xBB\xBB\0\0", 13)},
                {"multi", REG_MULTI_SZ, std::string("\xC3\xA9\0\xF0\x9F\x98\x80\0z\0\0", 11)}};
  for (const auto& v : values)
    ASSERT_EQ(RegSetValueExA(key, v.name, 0, v.type, (const BYTE*)v.data.data(), (DWORD)v.data.size()),
              ERROR_SUCCESS);
  // Were the export to write the removed value out, the dump taken after the import would differ
  // from the one before.
  ASSERT_EQ(RegDeleteValueA(key, "removed later"), ERROR_SUCCESS);
  RegCloseKey(key);

  std::string before;
  Dump("", &before);
  // Makes sure that the dump reached the odd key: two empty dumps would also compare equal.
  ASSERT_NE(before.find("unterminated"), std::string::npos);
  CommandResult exported = vqreg("export HKLM " + root() + "/all.reg");
  ASSERT_EQ(exported.status, 0) << exported.output;
  // With the hive gone, everything in the second dump must have come from the exported file.
  std::filesystem::remove(hive());
  CommandResult imported = vqreg("import " + root() + "/all.reg");
  ASSERT_EQ(imported.status, 0) << imported.output;
  std::string after;
  Dump("", &after);
  EXPECT_EQ(after, before);

  // A file is written as regedit writes one: UTF-16LE, CR LF, the string types' data as UTF-16LE. Standard
  // output has the same text in UTF-8.
  const std::string file = ReadBytes(root() + "/all.reg");
  // Without arguments, export writes all of HKEY_LOCAL_MACHINE to standard output.
  const std::string text = vqreg("export").output;
  EXPECT_EQ(file.find("\xFF\xFE" + Utf16(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE]\r\n")), 0u);
  // A byte that is not UTF-8 is written in UTF-16 as the lone unit DC00 plus the byte, so it can
  // be turned back on import: E9 becomes DCE9, and 80 becomes DC80, or 80,dc in hex. In a quoted
  // string standard output carries the raw byte; the hex form is the same in both.
  const struct {
    const char* what;
    std::u16string inFile;
    std::string onOutput;
  } lines[] = {
      {"non-ASCII key", u"[HKEY_LOCAL_MACHINE\\Software\\Odd ] Names\\Caf\u00e9 Key]\r\n",
       "[HKEY_LOCAL_MACHINE\\Software\\Odd ] Names\\Caf\xC3\xA9 Key]\n"},
      {"REG_EXPAND_SZ", u"\"expand\"=hex(2):25,00,41,00,25,00,e9,00,00,00\r\n",
       "\"expand\"=hex(2):25,00,41,00,25,00,e9,00,00,00\n"},
      {"REG_EXPAND_SZ not UTF-8", u"\"latin-1 expand\"=hex(2):25,00,41,00,25,00,80,dc,ff,dc,00,00\r\n",
       "\"latin-1 expand\"=hex(2):25,00,41,00,25,00,80,dc,ff,dc,00,00\n"},
      {"REG_MULTI_SZ", u"\"multi\"=hex(7):e9,00,00,00,3d,d8,00,de,00,00,7a,00,00,00,00,00\r\n",
       "\"multi\"=hex(7):e9,00,00,00,3d,d8,00,de,00,00,7a,00,00,00,00,00\n"},
      {"REG_QWORD", u"\"qword\"=hex(b):01,00,00,00,00,00,00,00\r\n", "\"qword\"=hex(b):01,00,00,00,00,00,00,00\n"},
      {"REG_SZ not UTF-8", u"\"latin-1 byte\"=\"caf\xDCE9\"\r\n", "\"latin-1 byte\"=\"caf\xE9\"\n"},
  };
  for (const auto& l : lines) {
    EXPECT_NE(file.find(Utf16(l.inFile)), std::string::npos) << l.what;
    EXPECT_NE(text.find(l.onOutput), std::string::npos) << l.what << " on standard output";
  }
  // This text still holds the raw byte E9, so the import must accept it under the version 5.00
  // header and store it unchanged.
  writeFile(root() + "/all-utf8.reg", text);
  std::filesystem::remove(hive());
  imported = vqreg("import " + root() + "/all-utf8.reg");
  ASSERT_EQ(imported.status, 0) << imported.output;
  // Dump appends, so the text of the earlier round has to go first.
  after.clear();
  Dump("", &after);
  EXPECT_EQ(after, before) << "export to standard output";

  // A key exported alone comes back alone.
  exported = vqreg("export HKLM\\\\Software\\\\Quorvane " + root() + "/q.reg");
  ASSERT_EQ(exported.status, 0) << exported.output;
  std::filesystem::remove(hive());
  ASSERT_EQ(vqreg("import " + root() + "/q.reg").status, 0);
  std::string product;
  Dump(ProductKey, &product);
  // Dump writes full paths from the root, so the text for one subtree is an unbroken part of the
  // text for the whole hive.
  EXPECT_NE(before.find(product), std::string::npos);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Odd ] Names", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(VqregTest, AnswersWithItsExitCodes) {
  importExample();
  // The codes are 0 for success, 1 for a key or value not found, and 2 for a bad command or
  // argument; 3 comes further down. The order matters: the successful adds create the key N that
  // the later delete of a missing value needs. An empty expected output matches whatever is
  // printed.
  const struct {
    const char* arguments;
    int status;
    const char* output;
  } cases[] = {
      {"query HKLM\\\\Software\\\\Nothing", 1, "not found"},
      {"query HKLM\\\\Software\\\\Quorvane\\\\Velmora\\\\Q Nothing", 1, "not found"},
      {"query HKCU\\\\Software", 2, "only HKEY_LOCAL_MACHINE"},
      {"query Software", 2, "HKLM"},
      {"frobnicate", 2, "usage"},
      {"--help", 0, "usage: vqreg import FILE.reg"},
      {"--version", 0, "vqreg " VQ_VERSION "\n"},
      {"--version extra", 2, "usage"},
      {"add HKLM\\\\Software\\\\N /v n /t REG_DWORD /d twelve", 2, "REG_DWORD"},
      {"add HKLM\\\\Software\\\\N /v n /t REG_QUAD /d 1", 2, "unknown type"},
      {"add HKLM\\\\Software\\\\N /d 1", 2, "/v"},
      {"add HKEY_LOCAL_MACHINE\\\\Software\\\\N /v n /t REG_DWORD /d 0x10 /f", 0, ""},
      {"add HKLM\\\\Software\\\\N /ve /d default", 0, ""},
      {"delete HKLM", 2, "cannot be deleted"},
      {"delete HKLM\\\\Software\\\\Nothing /f", 1, "not found"},
      {"delete HKLM\\\\Software\\\\N /v nothing", 1, "not found"},
      {"export HKLM\\\\Software\\\\Nothing", 1, "not found"},
  };
  for (const auto& c : cases) {
    CommandResult result = vqreg(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.output;
    EXPECT_NE(result.output.find(c.output), std::string::npos) << c.arguments << ": " << result.output;
  }
  // 0x10 was read as hexadecimal, so 16 is stored. Added as "n", the value is found as "N", and
  // the failed delete of another value left it in place.
  EXPECT_EQ(ReadValue("Software\\N", "N"), Bytes(REG_DWORD, std::string("\x10\0\0\0", 4)));
  EXPECT_EQ(ReadValue("Software\\N", ""), Text("default"));

  // Deleting a key removes its subtree.
  EXPECT_EQ(vqreg("delete HKLM\\\\Software\\\\Quorvane /f").status, 0);
  EXPECT_FALSE(ReadValue(std::string(ProductKey) + "\\UKOVAPro", "Version").found);

  // A hive that is not ours is left alone, and says so. It takes the hive's place while no program uses the
  // hive.
  vq::CloseHive();
  writeFile(hive(), "not a hive");
  // An add is used because it has to write: it must stop with code 3 rather than put a new hive
  // over the file.
  CommandResult result = vqreg("add HKLM\\\\Software\\\\N /v x /d y");
  EXPECT_EQ(result.status, 3) << result.output;
  EXPECT_NE(result.output.find("not a registry hive"), std::string::npos) << result.output;
  EXPECT_EQ(ReadBytes(hive()), "not a hive");
}

// vqreg writes in another process while this one reads: every read sees a whole hive.
TEST_F(VqregTest, ReadsWhileAnotherProcessWrites) {
  importExample();
  const int writes = 40;
  // Each add is a process of its own that opens and changes the hive afresh. Exit code 9 ends the
  // loop at the first failed add and shows up in the writer's status.
  std::string loop = "for i in $(seq 1 " + std::to_string(writes) + "); do " VQ_BINARY_DIR
                     "/tools/vqreg/vqreg add 'HKLM\\Software\\Busy' /v v$i /d $i || exit 9; done";
  pid_t writer = fork();
  if (writer == 0) {
    execl("/bin/sh", "sh", "-c", loop.c_str(), (char*)nullptr);
    // Reached only if execl fails. _exit skips the exit handlers and buffered output that the
    // child copied from the test process.
    _exit(127);
  }
  ASSERT_GT(writer, 0);
  int status = 0;
  DWORD values = 0;
  bool writing = true;
  while (writing) {
    // waitpid gives 0 while the writer runs. Asking before the read means that the pass which sees
    // it finished still reads once more, after the last write, and the loop then ends without
    // waiting on the same child again.
    writing = waitpid(writer, &status, WNOHANG) == 0;
    HKEY key = nullptr;
    LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Busy", 0, KEY_READ, &key);
    // Before the first add the key does not exist yet. Once the writer has ended, a missing key is
    // a failure.
    if (opened == ERROR_FILE_NOT_FOUND && writing) continue;
    ASSERT_EQ(opened, ERROR_SUCCESS);
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    if (values > 0) {
      // The last value is the one written last: the values before it are all there.
      char name[16];
      DWORD length = sizeof name;
      ASSERT_EQ(RegEnumValueA(key, values - 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
      // Values are listed in the order added, so with 7 values the one at index 6 must be v7. This
      // holds even if the writer adds another between the two calls, since that one goes after it.
      EXPECT_EQ(std::string(name), "v" + std::to_string(values));
    }
    RegCloseKey(key);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The count is from the last pass, made after the writer ended, so no add may have been lost.
  EXPECT_EQ(values, (DWORD)writes);
}

}  // namespace
