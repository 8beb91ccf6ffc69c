/*
 * Exercises a registry kept in text files, one per root key, through its public classes and the
 * files it leaves on disk, and then a parser for registry import files. The fixture gives a
 * registry test its own folder by way of an environment variable. Tests plant a file or write
 * through the registry, then compare what the other side shows, so reading and writing are checked
 * against exact text. The parser tests need no folder: text goes in, and a list of actions or an
 * error with a line number comes out.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "classlib/string_list.h"
#include "platform/reg_file.h"
#include "platform/registry.h"
#include "platform/registry_ini_file.h"
#include "platform/registry_store.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Points the registry at a fresh folder of its own and removes it afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/quill-registry-XXXXXX";
    FDir = mkdtemp(tmpl);
    // Copied into a string before setenv runs, because the pointer from getenv may not survive a
    // change to the environment. Empty text stands for "was not set", and TearDown then unsets the
    // variable.
    FOld = std::getenv("QUILLMARK_REGISTRY") ? std::getenv("QUILLMARK_REGISTRY") : "";
    setenv("QUILLMARK_REGISTRY", FDir.c_str(), 1);
    // Must follow setenv: the cache is process-wide, and nothing read by an earlier test may
    // answer for this folder.
    ClearRegistryCache();
  }
  void TearDown() override {
    if (FOld.empty())
      unsetenv("QUILLMARK_REGISTRY");
    else
      setenv("QUILLMARK_REGISTRY", FOld.c_str(), 1);
    // Cleared again once the variable is back, so that nothing cached from this test's folder
    // outlives the folder itself.
    ClearRegistryCache();
    fs::remove_all(FDir);
  }
  std::string File(const char* root) const { return FDir + "/" + root + ".ini"; }
  // Replaces the whole file. The stream is a temporary, destroyed at the end of the statement, so
  // the text is flushed and closed before the registry is asked to read it.
  void Put(const char* root, const std::string& text) const {
    std::ofstream(File(root), std::ios::binary) << text;
  }
  // Gives the exact bytes on disk, past any cache. A file that does not exist reads as empty text,
  // so tests that care about absence ask fs::exists instead.
  std::string Get(const char* root) const {
    std::ifstream in(File(root), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string FDir, FOld;
};

// A plain vector lets gtest compare order and content in one step and print both sides on a
// mismatch.
std::vector<std::string> Items(const classlib::TStrings& s) { return s.ToVector(); }

}  // namespace

TEST_F(RegistryTest, FolderFollowsTheEnvironment) {
  EXPECT_EQ(RegistryFileName(HKEY_LOCAL_MACHINE), FDir + "/HKEY_LOCAL_MACHINE.ini");
  // Without the variable the path falls back to a fixed subfolder of XDG_CONFIG_HOME. TearDown
  // puts this variable back, but XDG_CONFIG_HOME is restored by hand below; the checks between are
  // EXPECT, not ASSERT, so a failed one still reaches that.
  unsetenv("QUILLMARK_REGISTRY");
  std::string oldXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  EXPECT_EQ(RegistryFileName(HKEY_CURRENT_USER), "/x/conf/quillmark/registry/HKEY_CURRENT_USER.ini");
  EXPECT_EQ(RegistryFileName(HKEY_CLASSES_ROOT), "/x/conf/quillmark/registry/HKEY_CLASSES_ROOT.ini");
  if (oldXdg.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
}

TEST_F(RegistryTest, HandWrittenTestModeKeyOpensWithCaseIgnored) {
  Put("HKEY_LOCAL_MACHINE", "[Software\\Quorin\\TestMode]\n");
  TRegistry reg(HKEY_LOCAL_MACHINE);
  // A leading backslash starts the path at the root. CurrentPath then drops that backslash and
  // keeps the caller's spelling, not the one in the file.
  EXPECT_TRUE(reg.OpenKey("\\SOFTWARE\\quorin\\testmode", false));
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\quorin\\testmode");
  TRegistry user;  // the current user's root holds nothing
  EXPECT_EQ(user.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(user.OpenKey("\\Software\\Quorin\\TestMode", false));
  EXPECT_FALSE(fs::exists(File("HKEY_CURRENT_USER")));  // looking does not create
}

TEST_F(RegistryTest, ParsesValuesOfEveryForm) {
  // Covers the line rules: the first "=" ends an unquoted name, so Path keeps its second one;
  // blanks around the name are dropped while those after "=" belong to the text; a bare @ is the
  // default value, and a quoted one is a value really named @.
  Put("HKEY_CURRENT_USER",
      "; settings\r\n"
      "[Software\\A]\r\n"
      "@=default text\r\n"
      "Name=some text\r\n"
      "Path=C:\\x\\y = z\r\n"
      "  Spaced  =  kept \r\n"
      "Count=dword:42\r\n"
      "Neg=dword:-7\r\n"
      "Big=dword:4294967295\r\n"
      "\"a=b\"=quoted name\r\n"
      "\"@\"=named at\r\n"
      "Empty=\r\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\A"));
  // Text counts only for rdString rows and Int only for rdInteger rows. Big is 4294967295, or 2^32
  // - 1, which is accepted as an unsigned number and comes back as the 32-bit pattern of -1.
  struct Case {
    const char* Name;
    TRegDataType Type;
    const char* Text;
    int32_t Int;
  } cases[] = {
      {"", rdString, "default text", 0},     {"name", rdString, "some text", 0},
      {"Path", rdString, "C:\\x\\y = z", 0}, {"Spaced", rdString, "  kept ", 0},
      {"count", rdInteger, "", 42},          {"Neg", rdInteger, "", -7},
      {"Big", rdInteger, "", -1},            {"a=b", rdString, "quoted name", 0},
      {"@", rdString, "named at", 0},        {"Empty", rdString, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(reg.ValueExists(c.Name));
    EXPECT_EQ(reg.GetDataType(c.Name), c.Type);
    // The reader has to match the stored type, since asking for the other one raises, as the
    // checks after the loop show.
    if (c.Type == rdString)
      EXPECT_EQ(reg.ReadString(c.Name), c.Text);
    else
      EXPECT_EQ(reg.ReadInteger(c.Name), c.Int);
  }
  EXPECT_FALSE(reg.ValueExists("Missing"));
  EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
  // A missing value reads as empty text but raises when read as an integer.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Name"), ERegistryException);
  EXPECT_THROW(reg.ReadString("Count"), ERegistryException);
  classlib::TStringList names;
  reg.GetValueNames(names);
  // Names come in file order and in the file's spelling, with the default value listed under an
  // empty name.
  EXPECT_EQ(Items(names), (std::vector<std::string>{"", "Name", "Path", "Spaced", "Count", "Neg", "Big", "a=b",
                                                     "@", "Empty"}));
}

TEST_F(RegistryTest, MalformedFileIsRefusedWithNameAndLine) {
  struct Case {
    const char* Text;
    int Line;
  } cases[] = {
      {"Name=x\n", 1},                            // value before any key
      {"[A]\njust words\n", 2},                   // neither key nor value
      {"[A]\n\n[B\n", 3},                         // header not closed
      {"[A]\n[\\]\n", 2},                         // empty key name
      {"[A]\n=x\n", 2},                           // value without a name
      {"[A]\nN=dword:12x\n", 2},                  // bad integer
      {"[A]\nN=dword:4294967296\n", 2},           // beyond 32 bits
      {"[A]\nN=dword:-2147483649\n", 2},          // below 32 bits
      {"[A]\nN=dword:\n", 2},                     // no digits
      {"[A]\n; note\n\"open=1\n", 3},             // quoted name not closed
      {"[A]\n\"n\" x=1\n", 2},                    // text between quoted name and "="
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // The same file is rewritten for each case without clearing the cache, so the registry also
    // has to notice the new content.
    Put("HKEY_CURRENT_USER", c.Text);
    TRegistry reg;
    try {
      // The constructor stays outside the try: opening a key is the step expected to parse the
      // file and raise.
      reg.OpenKey("A", false);
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
      std::string expect = "Malformed registry file \"" + File("HKEY_CURRENT_USER") + "\", line " +
                           std::to_string(c.Line) + ": ";
      // Only the start of the message is compared, leaving the wording after the line number free.
      EXPECT_EQ(e.Message().substr(0, expect.size()), expect) << e.Message();
    }
  }
}

TEST_F(RegistryTest, WritesRoundTripInTheStoredForm) {
  {
    // The block ends this object's life before the file is checked and a second registry opens the
    // same key.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\QuorinTarv\\Corvantis\\Forms", true));
    reg.WriteString("Caption", "Options = \"all\"");
    reg.WriteInteger("Width", 640);
    reg.WriteInteger("Left", -20);
    reg.WriteString("", "dflt");
    // This name and the next two are stored in quotes. Bare, "x=y" would split at its "=", "@"
    // would mean the default value, and the blank before "pad" would be trimmed away. The Caption
    // text needs no quotes, as everything after the first "=" is text.
    reg.WriteString("x=y", "1");
    reg.WriteString("@", "at");
    reg.WriteString(" pad", "2");
    // The file keeps the first spelling, "Width", and its place ahead of Left; only 640 becomes
    // 800.
    reg.WriteInteger("width", 800);  // same value, case ignored: replaced in place
  }
  EXPECT_EQ(Get("HKEY_CURRENT_USER"),
            "[Software\\QuorinTarv\\Corvantis\\Forms]\n"
            "Caption=Options = \"all\"\n"
            "Width=dword:800\n"
            "Left=dword:-20\n"
            "@=dflt\n"
            "\"x=y\"=1\n"
            "\"@\"=at\n"
            "\" pad\"=2\n");
  // Forces the second registry to parse the file instead of being served from memory.
  ClearRegistryCache();
  TRegistry again;
  ASSERT_TRUE(again.OpenKey("software\\quorintarv\\corvantis\\forms", false));
  EXPECT_EQ(again.ReadString("CAPTION"), "Options = \"all\"");
  EXPECT_EQ(again.ReadInteger("Width"), 800);
  EXPECT_EQ(again.ReadInteger("Left"), -20);
  EXPECT_EQ(again.ReadString(""), "dflt");
  EXPECT_EQ(again.ReadString("x=y"), "1");
  EXPECT_EQ(again.ReadString("@"), "at");
  EXPECT_EQ(again.ReadString(" pad"), "2");
}

TEST_F(RegistryTest, CommentsSurviveARewrite) {
  Put("HKEY_CURRENT_USER", "# top\n[A]\n; about x\nx=1\n\n; tail\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A", false));
  reg.WriteString("y", "2");
  // The new value goes right after the last value of its key, ahead of the trailing comment.
  // Comment lines stay in place, but the blank line before "; tail" is not kept.
  EXPECT_EQ(Get("HKEY_CURRENT_USER"), "# top\n[A]\n; about x\nx=1\ny=2\n; tail\n");
}

TEST_F(RegistryTest, SubKeysAreTheSectionsBelow) {
  // 8.1 occurs twice in different case and must be listed once; 8.4 has no section of its own and
  // exists only through Extra; LiberoX shares leading letters with Libero but is not below it.
  Put("HKEY_LOCAL_MACHINE",
      "[Software\\Actel\\Libero\\8.1]\n"
      "[Software\\Actel\\Libero\\8.4\\Extra]\n"
      "[software\\actel\\libero\\8.1\\More]\n"
      "[Software\\Actel\\LiberoX]\n"
      "[Software\\Other]\n");
  TRegistry reg(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(reg.KeyExists("\\Software\\Actel"));  // implied by the keys below it
  // Paths match by whole names between backslashes, so a partial name is not a key.
  EXPECT_FALSE(reg.KeyExists("\\Software\\Act"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Actel\\Libero", false));
  classlib::TStringList names;
  reg.GetKeyNames(names);
  EXPECT_EQ(Items(names), (std::vector<std::string>{"8.1", "8.4"}));
  EXPECT_TRUE(reg.KeyExists("8.4"));  // relative to the open key
  // With no leading backslash the path is added to the key already open.
  EXPECT_TRUE(reg.OpenKey("8.4\\Extra", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Actel\\Libero\\8.4\\Extra");
  // The list still holds two names from the call above, so a count of zero also shows that
  // GetKeyNames replaces the content.
  reg.GetKeyNames(names);
  EXPECT_TRUE(names.Count() == 0);
}

TEST_F(RegistryTest, ReadOnlyOpenRefusesWrites) {
  Put("HKEY_CURRENT_USER", "[A]\nx=1\n");
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKeyReadOnly("B"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("A"));
  EXPECT_TRUE(reg.ReadOnly());
  // On a read-only key a write raises, whereas a delete reports false.
  EXPECT_THROW(reg.WriteString("x", "2"), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("x"));
  reg.CloseKey();
  EXPECT_THROW(reg.WriteInteger("x", 2), ERegistryException);  // no key open
  EXPECT_EQ(Get("HKEY_CURRENT_USER"), "[A]\nx=1\n");
}

TEST_F(RegistryTest, TextsTheStoreCannotHoldAreRefused) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A", true));
  // A line break would split the stored line in two, and the string "dword:5" would read back as
  // the integer 5.
  for (const char* text : {"two\nlines", "cr\r", "dword:5"}) {
    SCOPED_TRACE(text);
    try {
      reg.WriteString("v", text);
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
      // rfind with position 0 can match only at the start, which makes this a "starts with" test.
      EXPECT_EQ(e.Message().rfind("Failed to set data for 'v'", 0), 0u) << e.Message();
    }
  }
  EXPECT_THROW(reg.WriteString("a\nb", "x"), ERegistryException);
  EXPECT_FALSE(reg.ValueExists("v"));
  // A bad key name makes OpenKey return false, unlike a bad value name or text, which raises.
  EXPECT_FALSE(reg.OpenKey("B\nC", true));
}

TEST_F(RegistryTest, DeleteValueAndKeyWithItsSubKeys) {
  Put("HKEY_CURRENT_USER", "[A]\nx=1\ny=2\n[A\\B]\nz=3\n[A\\B\\C]\n[AB]\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A", false));
  EXPECT_TRUE(reg.DeleteValue("X"));
  EXPECT_FALSE(reg.DeleteValue("x"));
  // Takes A\B and A\B\C with it. AB stays, as it shares only a letter with A and is not below it.
  EXPECT_TRUE(reg.DeleteKey("b"));  // relative, case ignored
  EXPECT_FALSE(reg.DeleteKey("B"));
  EXPECT_EQ(Get("HKEY_CURRENT_USER"), "[A]\ny=2\n\n[AB]\n");
  // Rooted path, so this removes the very key that reg has open.
  EXPECT_TRUE(reg.DeleteKey("\\A"));
  EXPECT_FALSE(reg.KeyExists("\\A"));
  // The object still refers to A, but writing must not bring the deleted key back.
  EXPECT_THROW(reg.WriteString("y", "again"), ERegistryException);  // its key is gone
  EXPECT_EQ(Get("HKEY_CURRENT_USER"), "[AB]\n");
}

TEST_F(RegistryTest, WritesReplaceTheFileAtomically) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A", true));
  reg.WriteString("x", "1");
  struct stat before {};
  ASSERT_EQ(stat(File("HKEY_CURRENT_USER").c_str(), &before), 0);
  reg.WriteString("x", "2");
  struct stat after {};
  ASSERT_EQ(stat(File("HKEY_CURRENT_USER").c_str(), &after), 0);
  // Rewriting in place would keep the inode number; a different one shows that the name now points
  // at another file.
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
  // Only the root's file is left in the folder: no temporary files.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"HKEY_CURRENT_USER.ini"});

  // A write that fails half-way leaves the stored file as it was and no temporary file behind.
  std::string stored = Get("HKEY_CURRENT_USER");
  // Going over the file size limit sends SIGXFSZ, which ends the process by default. Ignored, the
  // write fails with an error that the registry can turn into an exception.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit oldLimit{};
  getrlimit(RLIMIT_FSIZE, &oldLimit);
  rlimit small = oldLimit;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again. The 200-character value cannot fit in 64 bytes, so the write breaks off partway.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  bool raised = false;
  try {
    reg.WriteString("long", std::string(200, 'q'));
  } catch (const ERegistryException&) {
    // Just noted here and checked later: the limit holds for the whole process, so it and the
    // signal handler are put back before any expectation runs.
    raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &oldLimit);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(Get("HKEY_CURRENT_USER"), stored);
  names.clear();
  for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"HKEY_CURRENT_USER.ini"});
}

TEST_F(RegistryTest, ChangesByOthersAreSeen) {
  Put("HKEY_CURRENT_USER", "[A]\nx=1\n");
  TRegistry reader;
  ASSERT_TRUE(reader.OpenKeyReadOnly("A"));
  EXPECT_EQ(reader.ReadString("x"), "1");
  TRegistry writer;
  ASSERT_TRUE(writer.OpenKey("A", false));
  writer.WriteString("x", "2");
  // The reader keeps its key open throughout and sees the new text without reopening or clearing
  // the cache.
  EXPECT_EQ(reader.ReadString("x"), "2");
  // Put truncates the file in place, so unlike a registry write it leaves the inode number
  // unchanged.
  Put("HKEY_CURRENT_USER", "[A]\nx=hand edited\n");  // another process, same size or not
  EXPECT_EQ(reader.ReadString("x"), "hand edited");
}

TEST_F(RegistryTest, IniFileKeepsSectionsAsSubKeys) {
  // Sections become subkeys of this path. Neither constructing the object nor reading a default
  // creates anything; the file appears with the first write.
  TRegistryIniFile ini("Software\\QuorinTarv\\Corvantis\\Embedded Compiler");
  EXPECT_FALSE(ini.SectionExists("General"));
  EXPECT_EQ(ini.ReadString("General", "CacheBuiltVersion", "none"), "none");
  EXPECT_FALSE(fs::exists(File("HKEY_CURRENT_USER")));
  ini.WriteString("General", "CacheBuiltVersion", "1.2");
  ini.WriteInteger("Forms", "Width", 300);
  ini.WriteString("Forms", "Height", "120");
  ini.WriteString("Forms", "Top", "high");
  EXPECT_TRUE(ini.SectionExists("general"));
  EXPECT_TRUE(ini.ValueExists("Forms", "width"));
  EXPECT_EQ(ini.ReadString("General", "CacheBuiltVersion", ""), "1.2");
  // The two types convert on reading: the integer 300 reads as "300", and the string "120" as 120.
  // Text that is no number, such as "high", yields the caller's default, just as a missing value
  // does.
  EXPECT_EQ(ini.ReadString("Forms", "Width", ""), "300");
  EXPECT_EQ(ini.ReadInteger("Forms", "Width", 0), 300);
  EXPECT_EQ(ini.ReadInteger("Forms", "Height", 0), 120);
  EXPECT_EQ(ini.ReadInteger("Forms", "Top", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Forms", "Left", 9), 9);
  classlib::TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"General", "Forms"}));
  // The list is reused, and ReadSection replaces the section names it held.
  ini.ReadSection("Forms", list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Width", "Height", "Top"}));
  // Despite the name, this removes one value; EraseSection is the call that removes the subkey.
  ini.DeleteKey("Forms", "Top");
  EXPECT_FALSE(ini.ValueExists("Forms", "Top"));
  ini.EraseSection("Forms");
  EXPECT_FALSE(ini.SectionExists("Forms"));
  EXPECT_EQ(Get("HKEY_CURRENT_USER"),
            "[Software\\QuorinTarv\\Corvantis\\Embedded Compiler\\General]\nCacheBuiltVersion=1.2\n");
}

TEST(RegFile, ReadsKeysValuesAndDeletions) {
  // Actions come in file order, with one for the key header itself ahead of its values. The
  // version line, the blank line and the comment yield none, so eleven lines give eight actions.
  // Unlike the store's own files, dword data is hexadecimal here: 1f is 31, and FFFFFFFF is -1.
  auto actions = ParseRegFile(
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\Quorin\\X]\r\n"
      "@=\"the default\"\r\n"
      "\"Path\"=\"C:\\\\tools\\\\bin\"\r\n"
      "\"Say \\\"hi\\\"\"=\"a \\\"quoted\\\" word\"\r\n"
      "\"Count\"=dword:0000001f\r\n"
      "\"All\"=dword:FFFFFFFF\r\n"
      "\"Gone\"=-\r\n"
      "[-hkey_local_machine\\Software\\Old]\r\n",
      "x.reg");
  // Fatal on a mismatch, because the loop below indexes the eight expected rows by the number of
  // actions.
  ASSERT_EQ(actions.size(), 8u);
  using A = TRegFileAction;
  const struct {
    A::TKind Kind;
    TRootKey Root;
    const char* Key;
    const char* Name;
    TRegDataType Type;
    const char* Text;
    int32_t Int;
  } expected[] = {
      {A::akCreateKey, HKEY_CURRENT_USER, "Software\\Quorin\\X", "", rdString, "", 0},
      {A::akSetValue, HKEY_CURRENT_USER, "Software\\Quorin\\X", "", rdString, "the default", 0},
      {A::akSetValue, HKEY_CURRENT_USER, "Software\\Quorin\\X", "Path", rdString, "C:\\tools\\bin", 0},
      {A::akSetValue, HKEY_CURRENT_USER, "Software\\Quorin\\X", "Say \"hi\"", rdString, "a \"quoted\" word", 0},
      {A::akSetValue, HKEY_CURRENT_USER, "Software\\Quorin\\X", "Count", rdInteger, "", 31},
      {A::akSetValue, HKEY_CURRENT_USER, "Software\\Quorin\\X", "All", rdInteger, "", -1},
      {A::akDeleteValue, HKEY_CURRENT_USER, "Software\\Quorin\\X", "Gone", rdString, "", 0},
      {A::akDeleteKey, HKEY_LOCAL_MACHINE, "Software\\Old", "", rdString, "", 0},
  };
  for (size_t i = 0; i < actions.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& a = actions[i];
    const auto& e = expected[i];
    EXPECT_EQ(a.Kind, e.Kind);
    EXPECT_EQ(a.Root, e.Root);
    EXPECT_EQ(a.Key, e.Key);
    EXPECT_EQ(a.Value.Name, e.Name);
    // Type, text and integer are compared only for actions that set a value; the other rows carry
    // fillers there.
    if (a.Kind != A::akSetValue) continue;
    EXPECT_EQ(a.Value.DataType, e.Type);
    EXPECT_EQ(a.Value.Text, e.Text);
    EXPECT_EQ(a.Value.Integer, e.Int);
  }

  // The editor's own UTF-16 files, mark first; the older header reads too.
  std::string wide;
  for (char c : std::string("REGEDIT4\r\n[HKEY_CLASSES_ROOT\\.q]\r\n@=\"\xC3\xA9\"\r\n")) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u == 0xC3) continue;  // the two bytes of U+00E9 become one 16-bit unit
    // Units are written low byte first, to agree with the FF FE mark put in front below. An ASCII
    // character keeps its value, followed by a zero byte.
    wide += static_cast<char>(u == 0xA9 ? 0xE9 : u);
    wide += '\0';
  }
  auto fromWide = ParseRegFile("\xFF\xFE" + wide, "w.reg");
  ASSERT_EQ(fromWide.size(), 2u);
  EXPECT_EQ(fromWide[1].Root, HKEY_CLASSES_ROOT);
  // Text is handed back as UTF-8, so the single unit 00E9 is two bytes again.
  EXPECT_EQ(fromWide[1].Value.Text, "\xC3\xA9");
}

TEST(RegFile, FaultsNameTheFileAndLine) {
  const struct {
    const char* Text;
    int Line;
    const char* What;
  } cases[] = {
      {"", 1, "not a registry import file"},
      {"REGEDIT5\n", 1, "not a registry import file"},
      {"REGEDIT4\n\"a\"=\"b\"\n", 2, "a value outside a key"},
      {"REGEDIT4\n[HKEY_USERS\\x]\n", 2, "unknown root key"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x\n", 2, "must end with"},
      {"REGEDIT4\n[HKEY_CURRENT_USER]\n", 2, "a root key itself"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\nname=\"b\"\n", 3, "must be @ or quoted"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"\"b\"\n", 3, "\"=\" expected"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"open\n", 3, "unterminated"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=dword:123456789\n", 3, "eight hexadecimal"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=dword:12g4\n", 3, "eight hexadecimal"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex:01,02\n", 3, "unsupported value data"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"dword:1\"\n", 3, "cannot be stored"},
      {"REGEDIT4\n[-HKEY_CURRENT_USER\\x]\n\"a\"=\"b\"\n", 3, "a value outside a key"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"b\rc\"\n", 3, "carriage return"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      // The text is parsed from memory; the file name serves only to label the message.
      ParseRegFile(c.Text, "bad.reg");
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
      std::string prefix = "Malformed registry import file \"bad.reg\", line " + std::to_string(c.Line) + ": ";
      EXPECT_EQ(e.Message().rfind(prefix, 0), 0u) << e.Message();
      // The reason is searched for anywhere in the message, so the wording around it may change.
      EXPECT_NE(e.Message().find(c.What), std::string::npos) << e.Message();
    }
  }
}
