/*
 * Checks the routines that judge file names and look for files: character rules, searches through
 * the installation folders, PATH and the current folder, descriptions read from macro files, and
 * folder walks with a callback. The fixture builds small file trees in a temporary folder and
 * provides a host that records dialogs. Several tests change PATH, the current folder or the
 * installation folder, which belong to the whole process, so the fixture puts them back after each
 * test.
 */
#include "rtl/file_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/helper/child_probe.h"
#include "helper/host_in_process.h"
#include "rtl/folders.h"

namespace fs = std::filesystem;
using namespace rtl;

namespace {

TEST(ValidFileName, CharacterGroups) {
  struct {
    const char* name;
    // The path flag admits slashes, so "d/a.c" passes only with it. The longName flag admits
    // blanks and characters such as plus and semicolon. Quotes, wildcards, angle brackets and the
    // bar are refused even with both flags set, and so is an empty name.
    bool path, longName, valid;
  } cases[] = {
      {"", true, true, false},           {"a.c", false, false, true},       {"a\"b", true, true, false},
      {"a*b", true, true, false},        {"a<b", true, true, false},        {"a?b", true, true, false},
      {"a|b", true, true, false},        {"d/a.c", false, true, false},     {"d/a.c", true, true, true},
      {"d\\a.c", false, true, false},    {"c:a", true, true, true},         {"a b.c", true, false, false},
      {"a b.c", false, true, true},      {"a+b;c=d[e]'f", true, true, true}, {"a+b", true, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValidFileName(c.name, c.path, c.longName), c.valid) << c.name << " " << c.path << c.longName;
}

class FileSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FTemp = childprobe::MakeTempFolder();
    ASSERT_FALSE(FTemp.empty());
    const char* path = std::getenv("PATH");
    FSavedPath = path ? path : "";
    // Saved as an absolute path, so it can be restored from wherever a test has moved to.
    FSavedFolder = fs::current_path();
  }
  void TearDown() override {
    ::setenv("PATH", FSavedPath.c_str(), 1);
    // The process leaves the temporary folder before that folder is deleted.
    fs::current_path(FSavedFolder);
    SetInstallationFolder("");
    fs::remove_all(FTemp);
  }
  void Write(const std::string& rel, const std::string& text = "x") {
    // The parent folders are made first, because opening a stream does not create them.
    fs::create_directories(fs::path(FTemp + "/" + rel).parent_path());
    std::ofstream(FTemp + "/" + rel) << text;
  }

  hostinprocess::THostInProcess FBound;
  host::THost& FHost = FBound.Host;
  std::string FTemp, FSavedPath, FSavedFolder;
};

TEST_F(FileSearchTest, ExistAnyWhereTriesTheCurrentFolderLast) {
  // The same name in two places shows by the returned path which place was searched first.
  Write("path1/tool.cfg");
  Write("work/tool.cfg");
  Write("work/only-here.cfg");
  ::setenv("PATH", (FTemp + "/none:" + FTemp + "/path1").c_str(), 1);
  fs::current_path(FTemp + "/work");

  std::string name = "tool.cfg";
  EXPECT_TRUE(ExistAnyWhere(name));
  // The name is both input and output. The PATH folder that does not exist is passed over, and the
  // next one wins over the copy in the current folder.
  EXPECT_EQ(name, FTemp + "/path1/tool.cfg");

  name = "only-here.cfg";
  EXPECT_TRUE(ExistAnyWhere(name));
  // A hit in the current folder leaves the name as it was, without a folder in front.
  EXPECT_EQ(name, "only-here.cfg");

  name = FTemp + "/work/tool.cfg";
  EXPECT_TRUE(ExistAnyWhere(name));
  EXPECT_EQ(name, FTemp + "/work/tool.cfg");

  // The installation's system folder comes before PATH.
  Write("inst/System/tool.cfg");
  SetInstallationFolder(FTemp + "/inst");
  name = "tool.cfg";
  EXPECT_TRUE(ExistAnyWhere(name));
  EXPECT_EQ(name, FTemp + "/inst/System/tool.cfg");

  name = "nowhere.cfg";
  EXPECT_FALSE(ExistAnyWhere(name));
  // After a failed search the caller still has the name it passed in.
  EXPECT_EQ(name, "nowhere.cfg");

  // FindFileAnyWhere cuts a path that leads nowhere down to its file name.
  name = "/no/such/folder/tool.cfg";
  EXPECT_TRUE(FindFileAnyWhere(name));
  // The installation folder is still set, yet the PATH copy is the result. This search does not
  // put the system folder first as ExistAnyWhere does.
  EXPECT_EQ(name, FTemp + "/path1/tool.cfg");
}

TEST_F(FileSearchTest, TemplatesAreLookedForInTheTemplateFolders) {
  Write("inst/Templates/design.dot");
  Write("inst/System/Templates/system.dot");
  // The second copy of design.dot shows the order: Templates is searched before System/Templates.
  Write("inst/System/Templates/design.dot");
  Write("elsewhere/own.dot");
  SetInstallationFolder(FTemp + "/inst");
  struct {
    // A full path that exists is kept. Otherwise its folder is dropped and only the file name is
    // looked for, as with "/any/folder/system.dot". A name found nowhere stays unchanged.
    std::string name;
    bool found;
    std::string after;
  } cases[] = {
      {"design.dot", true, FTemp + "/inst/Templates/design.dot"},
      {"/any/folder/system.dot", true, FTemp + "/inst/System/Templates/system.dot"},
      {FTemp + "/elsewhere/own.dot", true, FTemp + "/elsewhere/own.dot"},
      {"quill-none.dot", false, "quill-none.dot"},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(ExistAnyWhereAsTemplate(name), c.found) << c.name;
    EXPECT_EQ(name, c.after) << c.name;
  }
}

TEST_F(FileSearchTest, ValidDosFileNames) {
  Write("x.y.z");
  // This file is only there to make the folder "sub" exist.
  Write("sub/keep");
  fs::current_path(FTemp);
  struct {
    // Outer blanks are ignored, but an inner blank or a second dot makes a new name invalid. The
    // folder has to exist and a file name has to follow it, so "sub/new.c" passes while
    // "nosuch/new.c" and "sub/" fail.
    std::string name;
    bool valid;
  } cases[] = {
      {"a.c", true},
      {"  a.c  ", true},
      {"", false},
      {"a b.c", false},
      {"a*.c", false},
      {"a;c", false},
      {"a,c", false},
      {"a=c", false},
      {"a.b.c", false},
      {FTemp + "/x.y.z", true},  // found, so its two dots do not matter
      {FTemp + "/sub/new.c", true},
      {FTemp + "/nosuch/new.c", false},
      {FTemp + "/sub/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidDosFileName(c.name), c.valid) << "[" << c.name << "]";
  EXPECT_EQ(fs::current_path().string(), FTemp);  // the check moves nobody
}

TEST_F(FileSearchTest, MacroDescriptions) {
  Write("a.pas", "{$SUMMARY Builds the project}\nbegin end.\n");
  // Either keyword counts, in any letter case and with a colon, an equals sign or a blank after
  // it. The first mark in the file wins, so the later summary is ignored.
  Write("b.pas", "// tool\n  { $description: Compiles one file }  \n{$SUMMARY later}\n");
  Write("c.pas", "begin\nend.\n");
  // The blanks push the first mark beyond column 255, where it is not seen. The next line then
  // supplies the text, with no braces around it.
  Write("d.pas", std::string(300, ' ') + "$SUMMARY too far\n$Summary=Short\n");
  EXPECT_EQ(GetMacroDescription(FTemp + "/a.pas"), "Builds the project");
  EXPECT_EQ(GetMacroDescription(FTemp + "/b.pas"), "Compiles one file");
  EXPECT_EQ(GetMacroDescription(FTemp + "/c.pas"), "");
  EXPECT_EQ(GetMacroDescription(FTemp + "/d.pas"), "Short");  // lines are read up to 255 characters
  // A missing file gives an empty description and raises nothing.
  EXPECT_EQ(GetMacroDescription(FTemp + "/missing.pas"), "");
}

TEST_F(FileSearchTest, FolderWalks) {
  for (const char* f : {"a.tcc", "B.TCC", "c.txt", "sub/d.tcc", "sub/deeper/e.Tcc", ".hidden/f.tcc"}) Write(f);
  std::string root = FTemp + "/";
  std::vector<std::string> seen;
  // The callback receives full paths; cutting off the root keeps the expected lists short.
  // Returning true lets the walk go on.
  auto collect = [&](const std::string& f) {
    seen.push_back(f.substr(root.size()));
    return true;
  };
  ForEachFileInFolder("*.tcc", FTemp, false, collect);
  EXPECT_EQ(seen, (std::vector<std::string>{"a.tcc", "B.TCC"}));
  seen.clear();
  // The slash at the end of the folder must not be doubled in the paths, or the cut in the
  // callback would leave a stray slash.
  ForEachFileInFolder("*.tcc", FTemp + "/", true, collect);
  // A folder's own files come before those of its subfolders, and letter case does not matter to
  // the mask. The walk enters the hidden folder too.
  EXPECT_EQ(seen, (std::vector<std::string>{"a.tcc", "B.TCC", ".hidden/f.tcc", "sub/d.tcc", "sub/deeper/e.Tcc"}));

  // A refused file is reported and ends the walk of its folder; the parent walks on.
  std::ostringstream shown;
  // The refusal below opens an error box, which has to be answered without a user.
  FHost.UseConsoleDialogs(host::TDialogAnswer::Default, shown);
  seen.clear();
  // The path is recorded before it is refused, so "sub/d.tcc" is still in the list, while
  // "sub/deeper" is never reached.
  ForEachFileInFolder("*.tcc", FTemp, true, [&](const std::string& f) {
    seen.push_back(f.substr(root.size()));
    return f != root + "sub/d.tcc";
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a.tcc", "B.TCC", ".hidden/f.tcc", "sub/d.tcc"}));
  ASSERT_EQ(FHost.Dialogs().size(), 1u);
  EXPECT_EQ(FHost.Dialogs()[0].Text, "Error Processing File\n\n" + root + "sub/d.tcc");

  classlib::TStringList list;
  list.Add("kept");
  // Results are added behind what the list already holds. Unlike the walk above, this one leaves
  // out the file in the hidden folder.
  GetAllFilePathsMatchingMask(list, FTemp, "*.TCC", true);
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"kept", root + "a.tcc", root + "B.TCC", root + "sub/d.tcc",
                                                       root + "sub/deeper/e.Tcc"}));
  list.Clear();
  GetAllFilePathsMatchingMask(list, FTemp + "/", "*.*", false);
  // The three files directly in the folder: a.tcc, B.TCC and c.txt.
  EXPECT_EQ(list.Count(), 3);
}

}  // namespace
