// Include scanning: the four recognisers, where an include name is looked for, and the closure over the
// files a source reaches; the libraries and scripts a link command makes the linker read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "classlib/exception.h"
#include "platform/stop_request.h"
#include "test_support.h"
#include "toolchain/dependency_generator.h"
#include "toolchain/project_dummy.h"
#include "toolchain/tool_chain.h"

using namespace toolchain;
using toolchain_test::TempDir;

namespace {

std::vector<std::string> Deps(TDependencyGenerator& gen, const std::string& file, int method) {
  TTool tool;
  tool.DependMethod = static_cast<uint8_t>(method);
  return gen.GetDependencies(file, &tool)->ToVector();
}

// A folder of headers that the recogniser tables name; a file that is named but missing is dropped.
class RecogniserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.h", "b.h", "c.h", "A.h", "regs.inc", "_SFR_INC_", "x y.h"}) Dir.Write(name, "");
  }
  std::vector<std::string> Scan(const std::string& text, int method) {
    Dir.Write("source", text);
    TDependencyGenerator gen(nullptr);
    return Deps(gen, Dir.File("source"), method);
  }
  std::vector<std::string> Files(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(Dir.File(n));
    return out;
  }
  TempDir Dir;
};

struct TRecogniserCase {
  const char* Text;
  std::initializer_list<const char*> Found;
};

TEST_F(RecogniserTest, C) {
  const TRecogniserCase cases[] = {
      {"#include \"a.h\"\n# include \"b.h\"\n#include <c.h>\n", {"a.h", "b.h"}},
      {"#Include \"a.h\"\n", {}},
      {"  \t#\tinclude\t\"a.h\"\n", {"a.h"}},
      {"#include\"a.h\"", {"a.h"}},  // no blank before the name, no line break at the end
      {"#includes \"a.h\"\n", {}},
      {"x #include \"a.h\"\n", {}},
      {"/* #include \"a.h\" */\n", {}},
      {"#include 'a.h'\n", {}},
      {"#include \"a.h\" /* \"b.h\" */\n", {"a.h"}},
      {"#include \"a.h\"\r#include \"b.h\"\r", {"a.h", "b.h"}},  // CR alone ends a line too
      {"int x;\r#include \"a.h\"\n", {"a.h"}},              // also the end of a line passed over
      {"#include \"a.h\" // b\r#include \"b.h\"\nint y;\n#include \"c.h\"\r\n", {"a.h", "b.h", "c.h"}},
      {"#include \"a.h\r\"b.h\"\n", {}},                         // a line break drops the name
      {"#include \"missing.h\"\n#include \"\"\n", {}},
      {"#include \"b.h\"\n#include \"a.h\"\n#include \"b.h\"\n", {"b.h", "a.h"}},
      {"#include \"A.h\"\n#include \"a.h\"\n", {"A.h", "a.h"}},  // two files here, whatever the letter case
      {"#include \"./a.h\"\n#include \"x/../a.h\"\n#include \"a.h\"\n#include \".\\\\b.h\"\n", {"a.h", "b.h"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Scan(c.Text, dmC), Files(c.Found)) << c.Text;
  EXPECT_EQ(Scan("#include \"x y.h\"\n", dmC), std::vector<std::string>{'"' + Dir.File("x y.h") + '"'});
}

TEST_F(RecogniserTest, FirstAssemblerForm) {
  const TRecogniserCase cases[] = {
      {"$include(regs.inc)\n", {"regs.inc"}},
      {"$INCLUDE(  regs.inc\t)\n", {"regs.inc"}},
      {"$ IncLude (regs.inc)", {"regs.inc"}},
      {"$include(_SFR_INC_)\n$include( _SFR_INC_ )\n", {}},  // a placeholder, even where such a file exists
      {" $include(regs.inc)\n", {}},                         // the dollar must open the line
      {"$include(regs.inc x)\n", {}},
      {"$include(regs.inc\n)\n", {}},
      {"$if defined\n$includes(a.h)\n$include\"a.h\"\n", {}},
      {"$include(a.h)\r\n$include(b.h)\r\n", {"a.h", "b.h"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Scan(c.Text, dmAsm1), Files(c.Found)) << c.Text;
}

TEST_F(RecogniserTest, SecondAssemblerForm) {
  const TRecogniserCase cases[] = {
      {"include 'regs.inc'\n", {"regs.inc"}},
      {"  INCLUDE \"regs.inc\"\n", {"regs.inc"}},
      {"\tInclude\t\"a.h'\n", {"a.h"}},  // either quote closes the name
      {"#include \"a.h\"\n", {}},
      {"include regs.inc\n", {}},
      {"includes 'a.h'\n", {}},
      {"label: include 'a.h'\n", {}},
      {"include 'a.h\nb.h'\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Scan(c.Text, dmAsm2), Files(c.Found)) << c.Text;
}

TEST_F(RecogniserTest, NoToolOrNoMethodScansNothing) {
  Dir.Write("source", "#include \"a.h\"\n");
  TDependencyGenerator gen(nullptr);
  EXPECT_TRUE(gen.GetDependencies(Dir.File("source"), nullptr)->ToVector().empty());
  EXPECT_TRUE(Deps(gen, Dir.File("source"), dmNone).empty());
  try {
    Deps(gen, Dir.File("source"), 7);
    FAIL() << "an unknown method was accepted";
  } catch (const classlib::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Internal error: illegal dependmethod value", 0), 0u) << e.Message();
  }
}

// A project in t's folder proj, its product in prod, with these include folders in its build settings.
std::unique_ptr<TProjectDummy> ProjectIn(const TempDir& t, const std::vector<std::string>& includeFolders) {
  auto project = TProjectDummy::Create();
  project->Folder = t.File("proj");
  project->Name = "demo";
  project->ProductDir = t.File("prod");
  project->EffIncDirs.Clear();
  for (const std::string& folder : includeFolders) project->EffIncDirs.Add(folder);
  return project;
}

// Where a relative name is looked for: beside the including file, then in the include folders in order,
// then in the product's dsf folder, then in the project folder.
TEST(DependencyResolution, Order) {
  TempDir t;
  auto project = ProjectIn(t, {t.File("inc1"), "$(PRODDIR)/include"});

  t.Write("proj/src/main.c",
          "#include \"own.h\"\n"
          "#include \"inc.h\"\n"
          "#include \"prod.h\"\n"
          "#include \"dsf.h\"\n"
          "#include \"top.h\"\n"
          "#include \"..\\lib\\l.h\"\n"
          "#include \"" + t.File("abs/../abs/x.h") + "\"\n"
          "#include \"nowhere.h\"\n");
  for (const char* f : {"proj/src/own.h", "inc1/own.h", "prod/include/own.h", "prod/dsf/own.h", "proj/own.h"})
    t.Write(f, "");
  for (const char* f : {"inc1/inc.h", "prod/include/inc.h", "prod/dsf/inc.h", "proj/inc.h"}) t.Write(f, "");
  for (const char* f : {"prod/include/prod.h", "prod/dsf/prod.h", "proj/prod.h"}) t.Write(f, "");
  for (const char* f : {"prod/dsf/dsf.h", "proj/dsf.h"}) t.Write(f, "");
  t.Write("proj/top.h", "");
  t.Write("proj/lib/l.h", "");
  t.Write("abs/x.h", "");

  TDependencyGenerator gen(project.get());
  EXPECT_EQ(Deps(gen, t.File("proj/src/main.c"), dmC),
            (std::vector<std::string>{t.File("proj/src/own.h"), t.File("inc1/inc.h"), t.File("prod/include/prod.h"),
                                      t.File("prod/dsf/dsf.h"), t.File("proj/top.h"), t.File("proj/lib/l.h"),
                                      t.File("abs/x.h")}));
}

// A ".." goes back from where the system is: after a symbolic link, to the parent of where the link leads
// (an include folder that is a link to a vendor's tree, a project opened through a link to its release
// folder), never by striking the link's name from the text; after what is no folder, nowhere. Where nothing
// is a link, the names stay as they are written.
TEST(DependencyResolution, AParentAfterALinkIsThatOfWhereTheLinkLeads) {
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links;  // link, target ("@" stands for the test's folder)
    std::vector<std::pair<std::string, std::string>> Files;  // name, text
    const char* ProjectFolder;
    std::vector<std::string> CompilerFolders;
    const char* Source;
    std::vector<std::string> Found;
  } cases[] = {
      {"an include folder that is a link, a header that includes ../",
       {{"proj/vinc", "vendors/v1/include"}},
       {{"proj/main.c", "#include \"vend.h\"\n"},
        {"proj/vendors/v1/include/vend.h", "#include \"../common/vver.h\"\n"},
        {"proj/vendors/v1/common/vver.h", ""},
        {"proj/common/vver.h", ""}},  // where the link's name struck out of the text leads
       "proj", {"vinc"}, "proj/main.c", {"proj/vinc/vend.h", "proj/vendors/v1/common/vver.h"}},
      {"a project opened through a link to its folder, an include folder ../common",
       {{"current", "releases/v2"}},
       {{"releases/v2/main.c", "#include \"c.h\"\n"}, {"releases/common/c.h", ""}},
       "current", {"../common"}, "current/main.c", {"releases/common/c.h"}},
      {"a link that leads to an absolute place, then a link to a link",
       {{"proj/abs", "@/elsewhere/inc"}, {"proj/l1", "l2"}, {"proj/l2", "deep/a/b"}},
       {{"proj/main.c", "#include \"abs/../x.h\"\n#include \"l1/../y.h\"\n"},
        {"elsewhere/inc/h.h", ""},
        {"elsewhere/x.h", ""},
        {"proj/deep/a/b/z.h", ""},
        {"proj/deep/a/y.h", ""},
        {"proj/x.h", ""},
        {"proj/y.h", ""}},
       "proj", {}, "proj/main.c", {"elsewhere/x.h", "proj/deep/a/y.h"}},
      {"no link: the names as written",
       {},
       {{"proj/src/main.c", "#include \"../inc/a.h\"\n#include \"./b.h\"\n"}, {"proj/inc/a.h", ""}, {"proj/src/b.h", ""}},
       "proj", {}, "proj/src/main.c", {"proj/inc/a.h", "proj/src/b.h"}},
      {"a .. after what is not there or no folder finds nothing",
       {},
       {{"proj/main.c", "#include \"nothere/../a.h\"\n#include \"a.h/../a.h\"\n"}, {"proj/a.h", ""}},
       "proj", {}, "proj/main.c", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir t;
    for (const auto& [name, text] : c.Files) t.Write(name, text);
    for (const auto& [link, target] : c.Links)
      std::filesystem::create_symlink(target[0] == '@' ? t.Path() + target.substr(1) : target, t.File(link));
    auto project = ProjectIn(t, {});
    project->Folder = t.File(c.ProjectFolder);
    TDependencyGenerator gen(project.get(), c.CompilerFolders);
    std::vector<std::string> expected;
    for (const std::string& f : c.Found) expected.push_back(t.File(f));
    EXPECT_EQ(Deps(gen, t.File(c.Source), dmC), expected);
  }
}

// What a compiler command tells the compiler of its includes: the folders, in the order it searches them
// for a quoted name, and the files it reads before the source, in the order it reads them.
TEST(DependencyResolution, WhatACompilerCommandNames) {
  const struct {
    const char* Command;
    std::vector<std::string> Folders;
    std::vector<std::string> Forced;
  } cases[] = {
      {"qgcc -O2 -Iinclude -c src/main.c -o out/main.o", {"include"}, {}},
      {"cc -I include -I\"my headers\" -I/usr/local/inc -c x.c", {"include", "my headers", "/usr/local/inc"}, {}},
      // -iquote first, then -I, -isystem, -idirafter, whatever their order on the line; each folder once
      {"cc -idirafter late -isystem sys -Ifirst -iquote q -I first --include-directory=long --include-directory l2",
       {"q", "first", "long", "l2", "sys", "late"}, {}},
      {"cc -iquoteq -isystemsys -idirafterlate", {"q", "sys", "late"}, {}},
      // every -imacros file before every -include file; glued, after "=" or the next argument; each once
      {"cc -include a.h -imacros m.h --include=b.h -includec.h --include d.h -imacrosn.h --imacros=o.h "
       "--imacros p.h -include a.h -c x.c",
       {}, {"m.h", "n.h", "o.h", "p.h", "a.h", "b.h", "c.h", "d.h"}},
      {"cc -include \"my cfg.h\" -I\"a\"\"b\" -c x.c", {"a\"b"}, {"my cfg.h"}},
      // none of them: a sysroot, "-I-", a long option glued to its name or with another name, a define
      // that looks like one, an option at the end without its name
      {"cc -isysroot /sr -I- --includex.h --include-with-prefix=w --imacrosm.h -DX=-Inot -c x.c -include", {}, {}},
      {"cc -c x.c -I", {}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    TCompilerIncludes includes = CompilerIncludes(c.Command);
    EXPECT_EQ(includes.Folders, c.Folders) << c.Command;
    EXPECT_EQ(includes.Forced, c.Forced) << c.Command;
  }
}

// A file the compiler reads before the source is a dependency, with what it includes, before the source's
// own: looked for in the folder the compiler runs in (the project folder), not beside the source, then in
// the compiler's folders; one that is nowhere names nothing.
TEST(DependencyResolution, FilesTheCompilerReadsFirst) {
  TempDir t;
  auto project = ProjectIn(t, {});
  t.Write("proj/src/main.c", "#include \"own.h\"\n#include \"shared.h\"\n");
  t.Write("proj/src/own.h", "");
  t.Write("proj/src/cfg.h", "");  // beside the source: not the one the compiler reads
  t.Write("proj/cfg.h", "#include \"shared.h\"\n#include \"deeper.h\"\n");
  t.Write("proj/shared.h", "");
  t.Write("proj/deeper.h", "");
  t.Write("inc/macros.h", "");
  t.Write("inc/cfg.h", "");

  TDependencyGenerator gen(project.get(), {t.File("inc")});
  TTool tool;
  tool.DependMethod = dmC;
  EXPECT_EQ(gen.GetDependencies(t.File("proj/src/main.c"), &tool, {"macros.h", "cfg.h", "nowhere.h"})->ToVector(),
            (std::vector<std::string>{t.File("inc/macros.h"), t.File("proj/cfg.h"), t.File("proj/shared.h"),
                                      t.File("proj/deeper.h"), t.File("proj/src/own.h")}));
  // an absolute name as it is; the source read first is never its own dependency, what it includes is
  EXPECT_EQ(gen.GetDependencies(t.File("proj/src/main.c"), &tool, {t.File("proj/src/main.c"), t.File("inc/cfg.h")})
                ->ToVector(),
            (std::vector<std::string>{t.File("proj/src/own.h"), t.File("proj/shared.h"), t.File("inc/cfg.h")}));
}

// The folders the compiler is given come after the including file's own and before the build settings':
// a header the compiler finds there is the one it reads; a relative folder is taken from the project folder.
TEST(DependencyResolution, TheCompilersFoldersComeBeforeTheBuildSettings) {
  TempDir t;
  auto project = ProjectIn(t, {t.File("settings")});
  t.Write("proj/src/main.c", "#include \"own.h\"\n#include \"config.h\"\n#include \"extra.h\"\n#include \"set.h\"\n");
  for (const char* f : {"proj/src/own.h", "proj/include/own.h", "proj/include/config.h", "settings/config.h",
                        "extra/extra.h", "settings/set.h", "proj/set.h"})
    t.Write(f, "");
  t.Write("proj/include/config.h", "#include \"deeper.h\"\n");
  t.Write(std::string("extra/deeper.h"), "");

  TDependencyGenerator gen(project.get(), {"include", t.File("extra")});
  EXPECT_EQ(Deps(gen, t.File("proj/src/main.c"), dmC),
            (std::vector<std::string>{t.File("proj/src/own.h"), t.File("proj/include/config.h"),
                                      t.File("extra/deeper.h"), t.File("extra/extra.h"), t.File("settings/set.h")}));
  // without them, as before: the build settings' folder, the project folder
  TDependencyGenerator plain(project.get());
  EXPECT_EQ(Deps(plain, t.File("proj/src/main.c"), dmC),
            (std::vector<std::string>{t.File("proj/src/own.h"), t.File("settings/config.h"), t.File("settings/set.h")}));
}

// What the compiler reads that a plain line-by-line look would miss: a byte-order mark before the first line,
// a comment where a blank may stand, "#include NAME" with NAME defined on the command line (as a quoted name,
// a name in angle brackets, or another such name; undefined again by -U), and a name in angle brackets found
// in a folder the command gives for them (-I, -isystem; not -iquote, not beside the source, not the system's).
TEST(DependencyResolution, WhatTheCompilerReadsOfItsCommandAndAroundComments) {
  TempDir t;
  auto project = ProjectIn(t, {});
  for (const char* f : {"proj/src/a.h", "proj/src/b.h", "proj/src/v.h", "proj/src/own.h", "proj/inc/b.h",
                        "proj/inc/w.h", "proj/sys/s.h", "proj/q/q.h"})
    t.Write(f, "");
  const TCompilerIncludes includes = CompilerIncludes(
      "cc -iquote q -Iinc -isystem sys -DCONFIG_FILE=\"\\\"v.h\\\"\" -DCHAIN=CONFIG_FILE -DANGLED=\"<w.h>\" "
      "-DUNDONE=\"\\\"a.h\\\"\" -UUNDONE -DNUMBER=3 -c src/main.c");
  ASSERT_EQ(includes.Defines.at("CONFIG_FILE"), "\"v.h\"");
  const TRecogniserCase cases[] = {
      {"\xEF\xBB\xBF#include \"a.h\"\n", {"src/a.h"}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF#include \"a.h\"\n", {}},  // only one mark, and only before the first line
      {"/* board */ #include \"a.h\"\n", {"src/a.h"}},
      {"/* a\n * b */ #include \"a.h\"\n", {"src/a.h"}},
      {"/**/#/**/include/* x */\"a.h\"\n", {"src/a.h"}},
      {"/* #include \"a.h\"\n#include \"b.h\" */\n#include \"v.h\"\n", {"src/v.h"}},
      {"// #include \"a.h\"\n/ #include \"b.h\"\n/*/ #include \"a.h\" */\n", {}},
      {"#include CONFIG_FILE\n", {"src/v.h"}},
      {"#include CONFIG_FILE", {"src/v.h"}},  // the file's last line, without a line break
      {"#  include  CHAIN /* the configuration */\n", {"src/v.h"}},
      {"#include ANGLED\n", {"inc/w.h"}},
      {"#include UNDONE\n#include UNKNOWN\n#include NUMBER\n#include FN(x)\n#includeCONFIG_FILE\n", {}},
      {"#include <b.h>\n#include <s.h>\n", {"inc/b.h", "sys/s.h"}},
      {"#include <q.h>\n#include <own.h>\n#include <stdio.h>\n#include <b.h\n>\n", {}},
  };
  for (const auto& c : cases) {
    t.Write("proj/src/main.c", c.Text);
    TDependencyGenerator gen(project.get(), includes);
    std::vector<std::string> expected;
    for (const char* name : c.Found) expected.push_back(t.File(std::string("proj/") + name));
    EXPECT_EQ(Deps(gen, t.File("proj/src/main.c"), dmC), expected) << c.Text;
  }
}

// What a compiler command defines for "#include NAME", and where it looks for a name in angle brackets.
TEST(DependencyResolution, WhatACompilerCommandDefines) {
  const struct {
    const char* Command;
    std::map<std::string, std::string> Defines;
    std::vector<std::string> BracketFolders;
  } cases[] = {
      {"cc -DA -DB=2 -D C=x -DD= -c x.c", {{"A", "1"}, {"B", "2"}, {"C", "x"}, {"D", ""}}, {}},
      {"cc -DA=1 -UA -DB=1 -DB=2 -U C -c x.c -D", {{"B", "2"}}, {}},
      {"cc \"-DF=\\\"v w.h\\\"\" -DG=<g.h>", {{"F", "\"v w.h\""}, {"G", "<g.h>"}}, {}},
      {"cc -iquote q -idirafter d -isystem s -Ia -I b --include-directory=c -Ia", {}, {"a", "b", "c", "s"}},
  };
  for (const auto& c : cases) {
    const TCompilerIncludes includes = CompilerIncludes(c.Command);
    EXPECT_EQ(includes.Defines, c.Defines) << c.Command;
    EXPECT_EQ(includes.BracketFolders, c.BracketFolders) << c.Command;
  }
}

// The GNU assembler's directives ".include" and ".incbin" in any letter case, the name in double quotes, and
// "#include" as C writes it (a source the preprocessor reads first). The names are looked for where the
// assembler looks: here the project folder, where it runs.
TEST(GnuAssemblerScan, Forms) {
  TempDir t;
  auto project = TProjectDummy::Create();
  project->Folder = t.File("proj");
  for (const char* name : {"a.inc", "b.bin", "c.h", "x y.inc"}) t.Write(std::string("proj/") + name, "");
  const TRecogniserCase cases[] = {
      {".include \"a.inc\"\n", {"a.inc"}},
      {"\t.INCLUDE\t\"a.inc\"\n", {"a.inc"}},
      {"  .incbin \"b.bin\"\n", {"b.bin"}},
      {".IncBin \"b.bin\", 4, 8\r\n.include \"a.inc\"", {"b.bin", "a.inc"}},
      {".include\"a.inc\"", {"a.inc"}},
      {"#include \"c.h\"\n# include \"a.inc\"\n", {"c.h", "a.inc"}},
      {"#include <c.h>\n#Include \"c.h\"\n", {}},
      {".includes \"a.inc\"\n.inc \"a.inc\"\n.incbinx \"b.bin\"\n.incl \"a.inc\"\n", {}},
      {"include \"a.inc\"\n. include \"a.inc\"\n", {}},
      {".include 'a.inc'\n.include a.inc\n", {}},
      {"/* .include \"a.inc\" */\n  nop\n", {}},
      {".include \"a.inc\n\"\n.include \"missing.inc\"\n.include \"\"\n", {}},
      {"  mov $1, %eax\r.include \"a.inc\"\n", {"a.inc"}},
      {"\xEF\xBB\xBF.include \"a.inc\"\n", {"a.inc"}},
      {"/* vectors */ .include /* first */ \"a.inc\"\n", {"a.inc"}},
  };
  for (const auto& c : cases) {
    t.Write("proj/src/source.s", c.Text);
    TDependencyGenerator gen(project.get());
    std::vector<std::string> expected;
    for (const char* name : c.Found) expected.push_back(t.File(std::string("proj/") + name));
    EXPECT_EQ(Deps(gen, t.File("proj/src/source.s"), dmGnuAsm), expected) << c.Text;
  }
  t.Write("proj/src/source.s", ".include \"x y.inc\"\n");
  TDependencyGenerator gen(project.get());
  EXPECT_EQ(Deps(gen, t.File("proj/src/source.s"), dmGnuAsm),
            std::vector<std::string>{'"' + t.File("proj/x y.inc") + '"'});
}

// The assembler looks for a name in the folder it runs in, then in its folders in order (a relative one
// taken from the project folder), never beside the file that names it, nested names too; "#include" goes as
// for C, beside the including file first. A file of ".incbin" is data and is not read for names.
TEST(GnuAssemblerScan, WhereTheAssemblerLooks) {
  TempDir t;
  auto project = ProjectIn(t, {t.File("settings")});
  t.Write("proj/src/main.s",
          ".include \"x.inc\"\n.include \"y.inc\"\n.incbin \"z.bin\"\n.include \"sub/n.inc\"\n"
          "#include \"h.h\"\n.include \"" + t.File("abs/a.inc") + "\"\n.include \"nowhere.inc\"\n"
          ".include \"set.inc\"\n");
  for (const char* f : {"proj/src/x.inc", "inc1/x.inc", "proj/x.inc", "inc1/y.inc", "inc2/y.inc", "proj/src/y.inc",
                        "proj/sub/w.inc", "inc2/w.inc", "proj/src/h.h", "proj/h.h", "abs/a.inc", "settings/set.inc",
                        "proj/blob.inc"})
    t.Write(f, "");
  t.Write("inc2/z.bin", ".include \"blob.inc\"\n");
  t.Write("proj/sub/n.inc", ".include \"w.inc\"\n");

  TDependencyGenerator gen(project.get(), {}, {t.File("inc1"), "../inc2"});
  EXPECT_EQ(Deps(gen, t.File("proj/src/main.s"), dmGnuAsm),
            (std::vector<std::string>{t.File("proj/x.inc"), t.File("inc1/y.inc"), t.File("inc2/z.bin"),
                                      t.File("proj/sub/n.inc"), t.File("inc2/w.inc"), t.File("proj/src/h.h"),
                                      t.File("abs/a.inc")}));
}

// A file one source takes as data (".incbin") and another includes as text (".include"), in either order
// and in one source: a prerequisite of both, and what it includes only of the one that includes it as text.
TEST(GnuAssemblerScan, DataInOneSourceTextInAnother) {
  TempDir t;
  auto project = ProjectIn(t, {});
  t.Write("proj/data.s", ".incbin \"d.inc\"\n");
  t.Write("proj/text.s", ".include \"d.inc\"\n");
  t.Write("proj/both.s", ".incbin \"d.inc\"\n.include \"d.inc\"\n.incbin \"d.inc\"\n");
  t.Write("proj/d.inc", ".include \"e.inc\"\n");
  t.Write("proj/e.inc", "");
  const std::vector<std::string> data{t.File("proj/d.inc")}, text{t.File("proj/d.inc"), t.File("proj/e.inc")};
  const struct {
    std::vector<std::string> Sources;
    std::vector<std::vector<std::string>> Found;
  } cases[] = {
      {{"data.s", "text.s"}, {data, text}},
      {{"text.s", "data.s"}, {text, data}},
      {{"data.s", "both.s", "text.s"}, {data, text, text}},
  };
  for (const auto& c : cases) {
    TDependencyGenerator gen(project.get());
    for (size_t i = 0; i < c.Sources.size(); ++i)
      EXPECT_EQ(Deps(gen, t.File("proj/" + c.Sources[i]), dmGnuAsm), c.Found[i]) << c.Sources[i] << " of " << c.Sources.size();
  }
}

// What a compiler driver hands the assembler as its include folders: its -I folders (not the quote, system
// or after folders, which only the preprocessor searches), then the -I of "-Wa," and "-Xassembler", in order;
// an assembler run by itself takes its -I as they stand.
TEST(DependencyResolution, WhatTheAssemblerIsGiven) {
  const struct {
    const char* Command;
    std::vector<std::string> Folders;
  } cases[] = {
      {"qgcc -Wa,--noexecstack \"-I/p/include\" -c src/x.s -o out/x.o", {"/p/include"}},
      {"gcc -iquote q -isystem s -idirafter d -Ia --include-directory=b -I c -c x.s", {"a", "b", "c"}},
      {"gcc -Wa,-I,w1 -Ifirst -Wa,-Iw2 -Xassembler -I -Xassembler w3 -Xassembler -Iw4 -c x.s",
       {"first", "w1", "w2", "w3", "w4"}},
      {"gcc -Wa,-Ia,-I\"b c\" -Ia -c x.s", {"a", "b c"}},
      {"as -I one -Itwo x.s -o x.o", {"one", "two"}},
      {"gcc -Wa,--defsym,I=1 -Wa,-I -c x.s -Xassembler", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CompilerIncludes(c.Command).AssemblerFolders, c.Folders) << c.Command;
}

}  // namespace

namespace toolchain {
void PrintTo(const TLinkerInputs::TLibrary& l, std::ostream* os) { *os << l.Name << (l.Static ? " (static)" : ""); }
}  // namespace toolchain

namespace {

// What a link command makes the linker read besides the files it names: -l libraries (static after
// -Bstatic until -Bdynamic, or all of them with gcc's -static), linker scripts, and the -L folders, gcc's
// own before those handed through -Wl, and -Xlinker.
TEST(LinkerInputs, WhatALinkCommandNames) {
  using TLib = TLinkerInputs::TLibrary;
  const struct {
    const char* Command;
    std::vector<std::string> Folders;
    std::vector<TLib> Libraries;
    std::vector<std::string> Scripts;
  } cases[] = {
      {"qgcc -o $@ out/a.o out/b.o \"-L/p/lib\" -Llib -lm -ltw -T board.ld", {"/p/lib", "lib"},
       {{"m", false}, {"tw", false}}, {"board.ld"}},
      {"gcc -o app a.o -Wl,-Lwl -L first -l tw -l:libx.a -Tother.ld", {"first", "wl"},
       {{"tw", false}, {":libx.a", false}}, {"other.ld"}},
      {"gcc -o app a.o -lbefore -static -lafter", {}, {{"before", true}, {"after", true}}, {}},
      {"gcc -o app a.o -Wl,-Bstatic -la -Wl,-Bdynamic -lb -Xlinker -Bstatic -Xlinker -lc -Wl,-dy,-ld", {},
       {{"a", true}, {"b", false}, {"c", true}, {"d", false}}, {}},
      {"ld -o app a.o -Ttext=0x1000 -Tdata=0x2000 -Tbss=0 -Ttext-segment=0 -T link.ld -L dir --library-path=lp "
       "--library=q --library r --script s.ld",
       {"dir", "lp"}, {{"q", false}, {"r", false}}, {"link.ld", "s.ld"}},
      {"gcc -o app a.o -Wl,-T,wl.ld,-Map=out/app.map -Wl,--script=ws.ld -Xlinker -T -Xlinker x.ld", {}, {},
       {"wl.ld", "ws.ld", "x.ld"}},
      {"gcc -o app a.o -static-libgcc -lm -l: -L", {}, {{"m", false}}, {}},
      {"gcc -o app a.o -l", {}, {}, {}},
  };
  for (const auto& c : cases) {
    TLinkerInputs inputs = LinkerInputs(c.Command);
    EXPECT_EQ(inputs.Folders, c.Folders) << c.Command;
    EXPECT_EQ(inputs.Libraries, c.Libraries) << c.Command;
    EXPECT_EQ(inputs.Scripts, c.Scripts) << c.Command;
  }
}

// Where the linker finds them: a library folder by folder, "lib" + name + ".so" before ".a" in each (only the
// archive when static), a "-l:" name as it is; a script in the folder the linker runs in (the project
// folder), then in the library folders. A library of no given folder (the system's) is no file of the
// project's.
TEST(LinkerInputs, WhereTheLinkerFindsThem) {
  TempDir t;
  auto project = ProjectIn(t, {});
  for (const char* f : {"proj/lib/libtw.a", "proj/dyn/libtw.so", "proj/dyn/libtw.a", "proj/lib2/libtw.so",
                        "proj/lib/libexact.a", "prod/lib/libprod.a", "proj/board.ld", "proj/lib/board.ld",
                        "proj/lib/other.ld", "abs/abs.ld"})
    t.Write(f, "");
  const std::string prod = t.File("prod/lib");
  const struct {
    std::string Command;
    std::vector<std::string> Found;  // under t
  } cases[] = {
      {"gcc -Llib -ltw", {"proj/lib/libtw.a"}},
      {"gcc -Ldyn -ltw", {"proj/dyn/libtw.so"}},
      {"gcc -Ldyn -ltw -static", {"proj/dyn/libtw.a"}},
      {"gcc -Llib -Llib2 -ltw", {"proj/lib/libtw.a"}},
      {"gcc -Llib2 -Llib -Wl,-Bstatic -ltw", {"proj/lib/libtw.a"}},
      {"gcc -Llib -l:libexact.a -lexact", {"proj/lib/libexact.a"}},
      {"gcc -L" + prod + " -lprod -lm -Lnowhere -lnone", {"prod/lib/libprod.a"}},
      {"gcc -Llib -T board.ld -T other.ld -T missing.ld -T " + t.File("abs/abs.ld"),
       {"proj/board.ld", "proj/lib/other.ld", "abs/abs.ld"}},
      {"gcc -ltw -T lib/other.ld", {"proj/lib/other.ld"}},
  };
  for (const auto& c : cases) {
    TDependencyGenerator gen(project.get());
    std::vector<std::string> expected;
    for (const std::string& f : c.Found) expected.push_back(t.File(f));
    EXPECT_EQ(gen.LinkerFiles(LinkerInputs(c.Command)), expected) << c.Command;
  }
}

// The closure: depth first, each file once, cycles closed, the source not its own dependency; nested names
// are taken beside the file that names them.
TEST(DependencyClosure, DepthFirstOnceEach) {
  TempDir t;
  t.Write("main.c", "#include \"a.h\"\n#include \"inc/b.h\"\n#include \"d.h\"\n");
  t.Write("a.h", "#include \"inc/b.h\"\n#include \"c.h\"\n");
  t.Write("inc/b.h", "#include \"../a.h\"\n#include \"e.h\"\n#include \"../main.c\"\n");  // back to its includer
  t.Write("inc/e.h", "");
  t.Write("c.h", "");
  t.Write("d.h", "#include \"c.h\"\n");
  TDependencyGenerator gen(nullptr);
  EXPECT_EQ(Deps(gen, t.File("main.c"), dmC),
            (std::vector<std::string>{t.File("a.h"), t.File("inc/b.h"), t.File("inc/e.h"), t.File("c.h"),
                                      t.File("d.h")}));
  EXPECT_EQ(Deps(gen, t.File("d.h"), dmC), std::vector<std::string>{t.File("c.h")});
  EXPECT_TRUE(Deps(gen, t.File("missing.c"), dmC).empty());
}

// A header that ends in the middle of its last line does not hide the first line of the next file read.
TEST(DependencyClosure, EachFileStartsAtALineStart) {
  TempDir t;
  t.Write("main.c", "#include \"x.h\"\n#include \"y.h\"\n");
  t.Write("x.h", "#include \"a.h\"");
  t.Write("y.h", "#include \"b.h\"\n");
  t.Write("a.h", "#include \"c.h");  // an open name at the end of the file names nothing
  t.Write("b.h", "");
  t.Write("c.h", "");
  TDependencyGenerator gen(nullptr);
  EXPECT_EQ(Deps(gen, t.File("main.c"), dmC),
            (std::vector<std::string>{t.File("x.h"), t.File("a.h"), t.File("y.h"), t.File("b.h")}));
}

// A source is read in pieces of 16384 bytes: an include that straddles a piece's end is found, and so is one
// that ends the file, whether the file ends inside a piece or exactly at its end.
TEST(DependencyClosure, LongSourcesAreReadToTheirEnd) {
  auto fill = [](std::string& text, size_t to) {  // comment lines up to the length "to"
    if (text.size() + 1 < to) text.append(to - text.size() - 1, '/');
    text += '\n';
  };
  for (size_t length : {20000u, 32768u, 32769u}) {
    SCOPED_TRACE(length);
    TempDir t;
    std::string text = "#include \"a.h\"\n";
    fill(text, 16379);
    text += "#include \"b.h\"\n";  // bytes 16379 to 16393
    fill(text, length - 14);
    text += "#include \"c.h\"";
    ASSERT_EQ(text.size(), length);
    t.Write("main.c", text);
    for (const char* name : {"a.h", "b.h", "c.h"}) t.Write(name, "");
    TDependencyGenerator gen(nullptr);
    EXPECT_EQ(Deps(gen, t.File("main.c"), dmC),
              (std::vector<std::string>{t.File("a.h"), t.File("b.h"), t.File("c.h")}));
  }
}

// Every file is read once per generator: a change after the first reading is seen by the next generator.
TEST(DependencyClosure, OneReadingPerGenerator) {
  TempDir t;
  t.Write("one.c", "#include \"a.h\"\n");
  t.Write("two.c", "#include \"a.h\"\n");
  t.Write("a.h", "");
  t.Write("b.h", "");
  TDependencyGenerator gen(nullptr);
  EXPECT_EQ(Deps(gen, t.File("one.c"), dmC), std::vector<std::string>{t.File("a.h")});
  t.Write("a.h", "#include \"b.h\"\n");
  EXPECT_EQ(Deps(gen, t.File("two.c"), dmC), std::vector<std::string>{t.File("a.h")});
  TDependencyGenerator fresh(nullptr);
  EXPECT_EQ(Deps(fresh, t.File("two.c"), dmC), (std::vector<std::string>{t.File("a.h"), t.File("b.h")}));
}

// Files are opened through their folders: a project of more folders than are kept open is read all the
// same, and a generator leaves no descriptor open behind it.
TEST(DependencyClosure, ManyFoldersAreReadAndLeaveNothingOpen) {
  auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  TempDir t;
  const int folders = 70;
  for (int i = 0; i < folders; ++i) {
    const std::string f = "f" + std::to_string(i) + "/";
    t.Write(f + "s.c", "#include \"h.h\"\n");
    t.Write(f + "h.h", i % 2 ? "#include \"../common.h\"\n" : "");
  }
  t.Write("common.h", "");
  const auto before = openDescriptors();
  {
    TDependencyGenerator gen(nullptr);
    for (int i = 0; i < folders; ++i) {
      const std::string f = "f" + std::to_string(i) + "/";
      std::vector<std::string> expected{t.File(f + "h.h")};
      if (i % 2) expected.push_back(t.File("common.h"));
      EXPECT_EQ(Deps(gen, t.File(f + "s.c"), dmC), expected) << f;
    }
  }
  EXPECT_EQ(openDescriptors(), before);
}

// Only regular files are read: a FIFO would hang the scan and a link to a device would never end; a folder
// named as a source is a mistake too. Each is an error naming it, as source or as included file.
TEST(DependencyClosure, WhatIsNoRegularFileIsAnErrorNamingIt) {
  TempDir t;
  ASSERT_EQ(::mkfifo(t.File("pipe.c").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", t.File("zero.c"));
  std::filesystem::create_directories(t.File("folder.c"));
  ASSERT_EQ(::mkfifo(t.File("pipe.h").c_str(), 0600), 0);
  t.Write("main.c", "#include \"pipe.h\"\n");
  struct {
    const char* Source;
    const char* Named;
  } const cases[] = {{"pipe.c", "pipe.c"}, {"zero.c", "zero.c"}, {"folder.c", "folder.c"}, {"main.c", "pipe.h"}};
  for (const auto& c : cases) {
    TDependencyGenerator gen(nullptr);
    try {
      Deps(gen, t.File(c.Source), dmC);
      ADD_FAILURE() << c.Source << " was read";
    } catch (const classlib::EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Cannot read \"" + t.File(c.Named) + "\" for its includes: not a regular file");
    }
  }
}

// A stop asked for by the host ends the scan at the next file.
TEST(DependencyClosure, AStopRequestEndsTheScan) {
  TempDir t;
  t.Write("main.c", "#include \"a.h\"\n");
  t.Write("a.h", "");
  TDependencyGenerator gen(nullptr);
  platform::RequestStop();
  try {
    Deps(gen, t.File("main.c"), dmC);
    ADD_FAILURE() << "scanned on";
  } catch (const classlib::EAbort& e) {
    EXPECT_EQ(e.Message(), "Stopped on request");
  }
  platform::ClearStopRequest();
  TDependencyGenerator again(nullptr);
  EXPECT_EQ(Deps(again, t.File("main.c"), dmC), std::vector<std::string>{t.File("a.h")});
}

// A name with a NUL in it would be looked for cut at the NUL: the scan refuses it, whatever the form that
// gives it, naming the file that holds it and its line (lines end at LF, CR LF and a CR alone; a comment
// over lines counts them). Among them the file that names itself under a longer name at every step.
TEST(DependencyBounds, ANameWithANulIsRefusedNamingItsFileAndLine) {
  std::string longSource;
  for (int i = 0; i < 1000; ++i) longSource += "/* a comment line of thirty */\n";  // 31 bytes each
  longSource += std::string("#include \"a.h\0x\"\n", 17);
  const struct {
    const char* Name;
    int Method;
    std::string Source;  // main.c's text
    const char* File;    // the file refused
    int Line;
    const char* Shown;  // the name as the message shows it
  } cases[] = {
      {"C, quoted", dmC, std::string("// first\r\n\n#include \"a.h\0junk\"\n", 31), "main.c", 3, "a.h\\x00junk"},
      {"C, in angle brackets", dmC, std::string("#include <a.h\0>\n", 16), "main.c", 1, "a.h\\x00"},
      {"C, after a CR alone", dmC, std::string("int x;\r#include \"\0\"\n", 20), "main.c", 2, "\\x00"},
      {"C, in a header", dmC, "#include \"b.h\"\n", "b.h", 2, "a.h\\x00\\x01"},
      {"C, a file that names itself", dmC, std::string("#include \"main.c\0x/y\"\n", 22), "main.c", 1,
       "main.c\\x00x/y"},
      {"C, far into a long source", dmC, longSource, "main.c", 1001, "a.h\\x00x"},
      {"first assembler form", dmAsm1, std::string("\n$include( a.h\0 )\n", 18), "main.c", 2, "a.h\\x00"},
      {"second assembler form", dmAsm2, std::string("include 'a.h\0x'\n", 16), "main.c", 1, "a.h\\x00x"},
      {"GNU assembler", dmGnuAsm, std::string("/* a\n comment */\n.include \"\0a.h\"\n", 33), "main.c", 3,
       "\\x00a.h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir t;
    t.Write("main.c", c.Source);
    t.Write("a.h", "");
    t.Write("b.h", std::string("#include \"a.h\"\n#include \"a.h\0\1\"\n", 32));
    TDependencyGenerator gen(nullptr);
    try {
      Deps(gen, t.File("main.c"), c.Method);
      ADD_FAILURE() << "taken";
    } catch (const classlib::Exception& e) {
      EXPECT_EQ(e.Message(), t.File(c.File) + ":" + std::to_string(c.Line) + ": the include name \"" + c.Shown +
                                 "\" holds a NUL byte, which no file name can hold");
    }
  }
}

// One file reached by two names is one file, named as the scan met it first (a file is read whole before
// the files it names): through a folder linked to itself (a header that includes itself through it, once or
// twice over), through a link to a folder, as a hard link beside it. A link to a file in another folder is
// a file of that folder: what it includes is looked for there.
TEST(DependencyBounds, OneFileReachedByTwoNamesIsOneFile) {
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links;  // link, target
    std::vector<std::pair<std::string, std::string>> Files;  // name, text
    std::vector<std::pair<std::string, std::string>> Hard;   // a file, a second name of it
    std::vector<std::string> Found;
  } cases[] = {
      {"a folder linked to itself",
       {{"src/a", "."}},
       {{"src/main.c", "#include \"x.h\"\n"}, {"src/x.h", "#pragma once\n#include \"a/x.h\"\n#include \"y.h\"\n"},
        {"src/y.h", ""}},
       {},
       {"src/x.h", "src/y.h"}},
      {"two folders linked to theirs",
       {{"src/a", "."}, {"src/b", "."}},
       {{"src/main.c", "#include \"x.h\"\n"}, {"src/x.h", "#pragma once\n#include \"a/x.h\"\n#include \"b/x.h\"\n"}},
       {},
       {"src/x.h"}},
      {"a folder and a link to it",
       {{"src/lib", "inc"}},
       {{"src/main.c", "#include \"inc/h.h\"\n#include \"lib/h.h\"\n#include \"lib/g.h\"\n"},
        {"src/inc/h.h", "#include \"g.h\"\n"},
        {"src/inc/g.h", ""}},
       {},
       {"src/inc/h.h", "src/lib/g.h"}},  // g.h met first in main.c, which is read before what it includes
      {"the link first",
       {{"src/lib", "inc"}},
       {{"src/main.c", "#include \"lib/h.h\"\n#include \"inc/h.h\"\n"}, {"src/inc/h.h", ""}},
       {},
       {"src/lib/h.h"}},
      {"a hard link beside it",
       {},
       {{"src/main.c", "#include \"x.h\"\n#include \"x2.h\"\n"}, {"src/x.h", ""}},
       {{"src/x.h", "src/x2.h"}},
       {"src/x.h"}},
      {"a link to a file in another folder",
       {{"src/x.h", "../other/x.h"}},
       {{"src/main.c", "#include \"x.h\"\n#include \"../other/x.h\"\n"}, {"other/x.h", "#include \"y.h\"\n"},
        {"src/y.h", ""}, {"other/y.h", ""}},
       {},
       {"src/x.h", "src/y.h", "other/x.h", "other/y.h"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir t;
    for (const auto& [name, text] : c.Files) t.Write(name, text);
    for (const auto& [link, target] : c.Links) std::filesystem::create_symlink(target, t.File(link));
    for (const auto& [file, other] : c.Hard) std::filesystem::create_hard_link(t.File(file), t.File(other));
    TDependencyGenerator gen(nullptr);
    std::vector<std::string> expected;
    for (const std::string& f : c.Found) expected.push_back(t.File(f));
    EXPECT_EQ(Deps(gen, t.File("src/main.c"), dmC), expected);
  }
}

// Every scan ends, however its files are made: one too large to be a source (whose reading would hold the
// build up, a sparse file of a terabyte among them) is an error naming it; more files than the scan reads,
// the source among them, are an error naming the source and the file one too many; a name longer than any
// path names nothing, even one that would fold to a short one.
TEST(DependencyBounds, EveryScanEnds) {
  TempDir t;
  t.Write("a.h", "");
  t.Write("big.h", "");
  std::filesystem::resize_file(t.File("big.h"), TDependencyGenerator::cMostFileBytes + 1);
  t.Write("main.c", "#include \"a.h\"\n#include \"big.h\"\n");
  {
    TDependencyGenerator gen(nullptr);
    try {
      Deps(gen, t.File("main.c"), dmC);
      ADD_FAILURE() << "read";
    } catch (const classlib::EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Cannot read \"" + t.File("big.h") + "\" for its includes: larger than 1024 MiB");
    }
  }

  // a chain of headers: the source and six headers are seven files
  t.Write("chain.c", "#include \"c1.h\"\n");
  for (int i = 1; i <= 6; ++i)
    t.Write("c" + std::to_string(i) + ".h", i < 6 ? "#include \"c" + std::to_string(i + 1) + ".h\"\n" : "");
  for (size_t most : {size_t{7}, size_t{6}}) {
    SCOPED_TRACE(most);
    TDependencyGenerator gen(nullptr);
    gen.MostFiles = most;
    try {
      EXPECT_EQ(Deps(gen, t.File("chain.c"), dmC).size(), 6u);
      EXPECT_EQ(most, 7u) << "read more files than it may";
    } catch (const classlib::Exception& e) {
      EXPECT_EQ(most, 6u) << e.Message();
      EXPECT_EQ(e.Message(), "The include scan of " + t.File("chain.c") + " reaches more than 6 files, the last " +
                                 t.File("c6.h") + ": no project has that many");
    }
  }

  std::filesystem::create_directory(t.File("x"));
  std::string folded;
  while (folded.size() <= 4096) folded += "x/../";
  t.Write("long.c", "#include \"" + folded + "a.h\"\n#include \"" + std::string(5000, 'n') + "\"\n");
  TDependencyGenerator gen(nullptr);
  EXPECT_TRUE(Deps(gen, t.File("long.c"), dmC).empty());
}

}  // namespace
