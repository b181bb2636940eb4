// vqreg against the sandbox's hive: the example product key, the .reg syntax, refused files, export and
// import round trip, exit codes, and a second process writing while this one reads.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/sandbox.h"
#include "win32.h"

namespace {

const char* const ProductKey = "Software\\Quorvane\\Velmora\\Q";
const char* const Header = "Windows Registry Editor Version 5.00\n\n";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A value as read back through the registry calls; found is false when the key or value is absent.
struct Read {
  bool found = false;
  DWORD type = REG_NONE;
  std::string data;
  bool operator==(const Read&) const = default;
};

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

Read Text(const std::string& text) { return Read{true, REG_SZ, text + '\0'}; }
Read Bytes(DWORD type, const std::string& bytes) { return Read{true, type, bytes}; }

// Every key below `path` with its values in order, as one text, read through the registry calls.
void Dump(const std::string& path, std::string* out) {
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << path;
  DWORD subKeys, maxSubKey, values, maxName, maxData;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  *out += "[" + path + "]\n";
  std::string name(maxName + 1, '\0'), data(maxData, '\0');
  for (DWORD i = 0; i < values; i++) {
    DWORD nameLength = maxName + 1, size = maxData, type;
    ASSERT_EQ(RegEnumValueA(key, i, name.data(), &nameLength, nullptr, &type, (LPBYTE)data.data(), &size),
              ERROR_SUCCESS);
    *out += "\"" + name.substr(0, nameLength) + "\" " + std::to_string(type) + " " + data.substr(0, size) + "\n";
  }
  std::string subKey(maxSubKey + 1, '\0');
  for (DWORD i = 0; i < subKeys; i++) {
    DWORD length = maxSubKey + 1;
    ASSERT_EQ(RegEnumKeyExA(key, i, subKey.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    Dump((path.empty() ? "" : path + "\\") + subKey.substr(0, length), out);
  }
  RegCloseKey(key);
}

class VqregTest : public SandboxTest {
 protected:
  std::string hive() const { return prefix() + "/hklm.hive"; }
  CommandResult vqreg(const std::string& arguments) {
    return RunCommand(std::string(VQ_BINARY_DIR "/tools/vqreg/vqreg ") + arguments);
  }
  // Writes a .reg file into the sandbox and imports it.
  CommandResult import(const std::string& bytes) {
    writeFile(root() + "/in.reg", bytes);
    return vqreg("import " + root() + "/in.reg");
  }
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
  EXPECT_EQ(ReadValue(product, "Path List Size"), Bytes(REG_DWORD, std::string("\x02\0\0\0", 4)));
  EXPECT_EQ(ReadValue(product, "Path #1"), Text("D:\\Data"));
  EXPECT_EQ(ReadValue(product, "Path #2"), Text("D:\\archive"));
  EXPECT_EQ(ReadValue(product + "\\UKOVAEval", "Executed"), Bytes(REG_DWORD, std::string(4, '\0')));
  EXPECT_EQ(ReadValue(product + "\\UKOVAPro", "Version"), Text("7.2.0"));
  EXPECT_EQ(ReadValue(product + "\\UTESKBase", "Executed"), Bytes(REG_DWORD, std::string("\x01\0\0\0", 4)));

  CommandResult query = vqreg("query HKLM\\\\Software\\\\Quorvane\\\\Velmora\\\\Q");
  EXPECT_EQ(query.status, 0);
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
  query = vqreg("query 'hkey_local_machine\\software\\quorvane\\velmora\\q\\ukovapro' version");
  EXPECT_EQ(query.status, 0);
  EXPECT_EQ(query.output, "\nHKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q\\UKOVAPro\n"
                          "    Version    REG_SZ    7.2.0\n");
}

TEST_F(VqregTest, ReadsTheRegFileSyntax) {
  const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\Syntax]\n";
  const std::string utf16 = std::string("\xFF\xFE", 2) + [] {
    std::string units;
    for (char16_t c : std::u16string(u"Windows Registry Editor Version 5.00\r\n[HKLM\\Software\\Syntax]\r\n"
                                     u"\"caf\u00e9\"=\"\u00e9t\u00e9 \U0001F600\"\r\n"))
      units += std::string{(char)(c & 0xFF), (char)(c >> 8)};
    return units;
  }();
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
      {"hex(7) continued", Header + key + "\"m\"=hex(7):61,00,\\\n  62,00,\\\n\t00\n", "m",
       Bytes(REG_MULTI_SZ, std::string("a\0b\0\0", 5))},
      {"empty hex(0)", Header + key + "\"e\"=hex(0):\n", "e", Bytes(REG_NONE, "")},
      {"comments and blank lines", std::string(Header) + "; first\n\n" + key + "  ; indented\n\"c\"=\"x\"\n\n", "c",
       Text("x")},
      {"REGEDIT4", "REGEDIT4\n\n" + key + "\"v\"=\"4\"\n", "v", Text("4")},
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
    ASSERT_EQ(vqreg("delete HKLM\\\\Software\\\\Syntax").status, 0) << c.what;
  }

  // [-KEY] removes the key with everything below it.
  importExample();
  CommandResult result = import(std::string(Header) + "[-HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora]\n");
  EXPECT_EQ(result.status, 0) << result.output;
  HKEY handle;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Velmora", 0, KEY_READ, &handle),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorvane", 0, KEY_READ, &handle), ERROR_SUCCESS);
  RegCloseKey(handle);
}

// Each malformed file starts with a good section, so a partial import would show in the hive.
TEST_F(VqregTest, RefusesAMalformedFileWithItsLineAndWritesNothing) {
  importExample();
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
  };
  for (const auto& c : cases) {
    CommandResult result = import(c.file);
    EXPECT_EQ(result.status, 2) << c.what << ": " << result.output;
    EXPECT_NE(result.output.find(root() + "/in.reg:" + std::to_string(c.line) + ": "), std::string::npos)
        << c.what << ": " << result.output;
    EXPECT_TRUE(ReadBytes(hive()) == before) << c.what << ": the hive changed";
  }
  EXPECT_FALSE(ReadValue(ProductKey, "Path #3").found);
}

TEST_F(VqregTest, ExportThenImportGivesTheSameHive) {
  importExample();
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Odd ] Names\\Caf\xC3\xA9 Key", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::string binary;
  for (int i = 0; i < 200; i++) binary += (char)i;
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
                {"Mixed Case", REG_MULTI_SZ, std::string("a\0b\0\0", 5)}};
  for (const auto& v : values)
    ASSERT_EQ(RegSetValueExA(key, v.name, 0, v.type, (const BYTE*)v.data.data(), (DWORD)v.data.size()),
              ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(key, "removed later"), ERROR_SUCCESS);
  RegCloseKey(key);

  std::string before;
  Dump("", &before);
  ASSERT_NE(before.find("unterminated"), std::string::npos);
  CommandResult exported = vqreg("export HKLM " + root() + "/all.reg");
  ASSERT_EQ(exported.status, 0) << exported.output;
  std::filesystem::remove(hive());
  CommandResult imported = vqreg("import " + root() + "/all.reg");
  ASSERT_EQ(imported.status, 0) << imported.output;
  std::string after;
  Dump("", &after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(vqreg("export").output, ReadBytes(root() + "/all.reg")) << "export to standard output";

  // A key exported alone comes back alone.
  exported = vqreg("export HKLM\\\\Software\\\\Quorvane " + root() + "/q.reg");
  ASSERT_EQ(exported.status, 0) << exported.output;
  std::filesystem::remove(hive());
  ASSERT_EQ(vqreg("import " + root() + "/q.reg").status, 0);
  std::string product;
  Dump(ProductKey, &product);
  EXPECT_NE(before.find(product), std::string::npos);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Odd ] Names", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(VqregTest, AnswersWithItsExitCodes) {
  importExample();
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
      {"add HKLM\\\\Software\\\\N /v n /t REG_DWORD /d twelve", 2, "REG_DWORD"},
      {"add HKLM\\\\Software\\\\N /v n /t REG_QUAD /d 1", 2, "unknown type"},
      {"add HKLM\\\\Software\\\\N /d 1", 2, "/v"},
      {"add HKEY_LOCAL_MACHINE\\\\Software\\\\N /v n /t REG_DWORD /d 0x10 /f", 0, ""},
      {"add HKLM\\\\Software\\\\N /ve /d default", 0, ""},
      {"delete HKLM", 2, "cannot be deleted"},
      {"delete HKLM\\\\Software\\\\Nothing /f", 1, "not found"},
      {"delete HKLM\\\\Software\\\\N /v nothing", 1, "not found"},
      {"export HKLM\\\\Software\\\\Nothing", 1, "not found"},
      {"import /nonexistent/file.reg", 1, "file.reg"},
  };
  for (const auto& c : cases) {
    CommandResult result = vqreg(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.output;
    EXPECT_NE(result.output.find(c.output), std::string::npos) << c.arguments << ": " << result.output;
  }
  EXPECT_EQ(ReadValue("Software\\N", "N"), Bytes(REG_DWORD, std::string("\x10\0\0\0", 4)));
  EXPECT_EQ(ReadValue("Software\\N", ""), Text("default"));

  // Deleting a key removes its subtree.
  EXPECT_EQ(vqreg("delete HKLM\\\\Software\\\\Quorvane /f").status, 0);
  EXPECT_FALSE(ReadValue(std::string(ProductKey) + "\\UKOVAPro", "Version").found);

  // A hive that is not ours is left alone, and says so.
  writeFile(hive(), "not a hive");
  CommandResult result = vqreg("add HKLM\\\\Software\\\\N /v x /d y");
  EXPECT_EQ(result.status, 3) << result.output;
  EXPECT_NE(result.output.find("not a registry hive"), std::string::npos) << result.output;
  EXPECT_EQ(ReadBytes(hive()), "not a hive");
}

// vqreg writes in another process while this one reads: every read sees a whole hive.
TEST_F(VqregTest, ReadsWhileAnotherProcessWrites) {
  importExample();
  const int writes = 40;
  std::string loop = "for i in $(seq 1 " + std::to_string(writes) + "); do " VQ_BINARY_DIR
                     "/tools/vqreg/vqreg add 'HKLM\\Software\\Busy' /v v$i /d $i || exit 9; done";
  pid_t writer = fork();
  if (writer == 0) {
    execl("/bin/sh", "sh", "-c", loop.c_str(), (char*)nullptr);
    _exit(127);
  }
  ASSERT_GT(writer, 0);
  int status = 0;
  DWORD values = 0;
  bool writing = true;
  while (writing) {
    writing = waitpid(writer, &status, WNOHANG) == 0;
    HKEY key = nullptr;
    LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Busy", 0, KEY_READ, &key);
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
      EXPECT_EQ(std::string(name), "v" + std::to_string(values));
    }
    RegCloseKey(key);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(values, (DWORD)writes);
}

}  // namespace
