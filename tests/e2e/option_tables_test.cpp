// The table of defines as a person edits it, on a private X server with real clicks and keys: the cells are
// stored in the table's own option and nowhere else (OK writes exactly the one key that changed), and the
// table's row shows each define as it was typed, whatever escaping its stored text needs. Screenshots go to
// <build>/screenshots.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/demo_window_test.h"

namespace fs = std::filesystem;
using namespace windowtest;

namespace {

const std::string kProjectOptions = "Options for Project demo";

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
  const size_t at = text.find(what);
  if (at == std::string::npos) return "<no \"" + what + "\" in the text>";
  return text.replace(at, what.size(), by);
}

class OptionTables : public e2e::DemoWindowTest {
 protected:
  void Write(const std::string& text) {
    std::ofstream(Root / "demo" / "demo.qprj", std::ios::binary) << text;
    Before = text;
  }
  std::string Project() const { return e2e::ReadFile(Root / "demo" / "demo.qprj"); }

  bool Open() { return DemoWindowTest::Open({"project-options", "demo/demo.qprj", "--page", "CC"}, kProjectOptions); }
  bool Expect(const std::function<bool(const TSnapshot&)>& what, const std::string& description) {
    const bool seen = Session->WaitFor(what);
    EXPECT_TRUE(seen) << description << "\n" << Shown();
    return seen;
  }
  // The Defines row's value cell.
  static const TItem* Defines(const TSnapshot& s) {
    const TItem* row = s.Item("Inspector", "Defines");
    return row ? s.Cell(*row, 1) : nullptr;
  }
  // A cell of the popup's table: the row whose name is `name`, column 0 or 1.
  static const TItem* Cell(const TSnapshot& s, const std::string& name, int column) {
    const TItem* row = s.Item("Tree_Table", name, 0);
    return row && column ? s.Cell(*row, column) : row;
  }
  static bool Editing(const TSnapshot& s) { return s.Focused() && s.Focused()->Class.find("Edit") != std::string::npos; }
  static bool PopupClosed(const TSnapshot& s) {
    return std::none_of(s.Windows.begin(), s.Windows.end(), [](const TWindow& w) { return w.Name == "Tree_Table"; });
  }

  void OpenTable() {
    Expect([](const TSnapshot& s) { return Defines(s) != nullptr; }, "the Defines row");
    Session->Click(Defines(Session->Last)->Rect);
    Expect([](const TSnapshot& s) { return Cell(s, "", 0) != nullptr; }, "the table's new row");
  }
  // The cell made current by one click, then its editor opened by a second one far enough from the first
  // not to be a double click; the keys (by their X names: "quotedbl", "space") typed over what it held, and
  // Return.
  void TypeInto(const std::string& name, int column, const std::string& keys) {
    Expect([&](const TSnapshot& s) { return Cell(s, name, column) != nullptr; }, "the cell " + name);
    const TRect cell = Cell(Session->Last, name, column)->Rect;
    Session->Click(cell.X + 6, cell.CenterY());
    Expect([&](const TSnapshot& s) { return Cell(s, name, column) && Cell(s, name, column)->Has('c'); },
           "the cell " + name + " current");
    Session->Click(cell.X + cell.W - 6, cell.CenterY());
    Expect(Editing, "an edit open in the cell " + name);
    Session->Key("ctrl+a " + keys + " Return");
  }
  // A define typed into the new row: its name's keys, then its value's in the row that name made.
  void TypeDefine(const std::string& nameKeys, const std::string& name, const std::string& valueKeys) {
    TypeInto("", 0, nameKeys);
    TypeInto(name, 1, valueKeys);
  }
  void CloseTable() {
    Session->Key("Escape");
    Expect(PopupClosed, "the popup closed");
  }
  void OK() {
    const TWidget* ok = nullptr;
    Session->WaitFor([&](const TSnapshot& s) { return (ok = s.WidgetWithText("OK", "QPushButton")) != nullptr; });
    ASSERT_NE(ok, nullptr) << Shown();
    Session->Click(ok->Rect);
    EXPECT_EQ(ExitCode(), 0) << Session->Output();
  }

  std::string Before;
};

// A value changed, a row added: OK writes the table's option and nothing else, over the file as it was.
TEST_F(OptionTables, ACellIsStoredInTheTablesOptionAlone) {
  const std::string defines = "CC_Include=.\nCC_Defines=LED_PIN=13,BLINKS=3\n";
  const struct {
    const char* Name;
    const char* Define;  // the row typed at ("" the new one), the column, the text
    int Column;
    const char* Keys;
    std::string Row;    // the Defines row after the popup closed
    std::string After;  // the section's keys then
  } cases[] = {
      {"a value changed", "BLINKS", 1, "4", "LED_PIN=13,BLINKS=4", "CC_Include=.\nCC_Defines=LED_PIN=13,BLINKS=4\n"},
      {"a row added", "", 0, "N A M E", "LED_PIN=13,BLINKS=3,NAME", "CC_Include=.\nCC_Defines=LED_PIN=13,BLINKS=3,NAME\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write(Replaced(Demo, "CC_Include=.\n", defines));
    if (!Open()) return;
    OpenTable();
    TypeInto(c.Define, c.Column, c.Keys);
    CloseTable();
    Expect([&](const TSnapshot& s) { return Defines(s) && Defines(s)->Text == c.Row; }, "the row showing " + c.Row);
    OK();
    EXPECT_EQ(Project(), Replaced(Before, defines, c.After));
  }
}

// Defines whose values hold quotes and a blank, or backslashes (one before each quote, one at the end): the
// row shows them as typed, the file holds them by the comma-text rule (each define a name=value pair written by
// that rule too, then the list; a backslash written "\\" there, as the file's lines write one), and the next
// window shows them as typed again, in the row and in the table's cells.
TEST_F(OptionTables, ADefineShowsAsItWasTyped) {
  struct TDefine {
    const char* NameKeys;
    const char* Name;
    const char* ValueKeys;
    const char* Value;
  };
  const struct {
    const char* Name;
    std::vector<TDefine> Defines;
    std::string Row, Stored;
    const char* Shot;
  } cases[] = {
      // VERSION="1.0": the value """1.0""" (quoted, its quotes doubled), the pair again for the list; A="x y".
      {"quotes and a blank",
       {{"V E R S I O N", "VERSION", "quotedbl 1 period 0 quotedbl", "\"1.0\""}, {"A", "A", "x space y", "x y"}},
       "VERSION=\"1.0\",A=x y",
       "CC_Defines=\"VERSION=\"\"\"\"\"\"1.0\"\"\"\"\"\"\",\"A=\"\"x y\"\"\"\n",
       "qhost-defines"},
      // Q's value \"x\" in quotes, its quotes doubled, for the pair: "\""x\"""; the pair so again for the list.
      {"backslashes",
       {{"B S", "BS", "a backslash b", R"(a\b)"},
        {"Q", "Q", "backslash quotedbl x backslash quotedbl", R"(\"x\")"},
        {"T", "T", "x backslash", R"(x\)"}},
       R"(BS=a\b,Q=\"x\",T=x\)",
       R"(CC_Defines=BS=a\\b,"Q=""\\""""x\\""""""",T=x\\)" "\n",
       "qhost-backslash-defines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write(Demo);
    if (!Open()) return;
    OpenTable();
    for (const TDefine& d : c.Defines) TypeDefine(d.NameKeys, d.Name, d.ValueKeys);
    Session->Screenshot(std::string(c.Shot) + "-typed");
    CloseTable();
    Expect([&](const TSnapshot& s) { return Defines(s) && Defines(s)->Text == c.Row; }, "the row showing " + c.Row);
    if (const TWindow* w = Session->Last.WindowTitled(kProjectOptions))
      Session->Screenshot(std::string(c.Shot) + "-row", &w->Rect);
    OK();
    EXPECT_EQ(Project(), Replaced(Before, "CC_Include=.\n", "CC_Include=.\n" + c.Stored));

    Before = Project();
    if (!Open()) return;
    Expect([&](const TSnapshot& s) { return Defines(s) && Defines(s)->Text == c.Row; }, "the row showing " + c.Row);
    OpenTable();
    Expect(
        [&](const TSnapshot& s) {
          return std::all_of(c.Defines.begin(), c.Defines.end(), [&](const TDefine& d) {
            return Cell(s, d.Name, 1) && Cell(s, d.Name, 1)->Text == d.Value;
          });
        },
        "the cells as typed");
    Session->Screenshot(std::string(c.Shot) + "-cells");
    CloseTable();
    OK();
    EXPECT_EQ(Project(), Before);
  }
}

// Strings typed as the program is to read them, one with a blank and one with a blank and a comma: the
// row shows them so, the file holds them by the comma-text rule, and the build gives the program each
// string whole.
TEST_F(OptionTables, StringsTypedInTheTableReachTheProgram) {
  std::ofstream(Root / "demo" / "src" / "main.c")
      << "#include <stdio.h>\nint main(void) {\n  puts(VERSION);\n  puts(A);\n  puts(MSG);\n  return 0;\n}\n";
  Write(Demo);
  if (!Open()) return;
  OpenTable();
  TypeDefine("V E R S I O N", "VERSION", "quotedbl 1 period 0 quotedbl");
  TypeDefine("A", "A", "quotedbl x space y quotedbl");
  TypeDefine("M S G", "MSG", "quotedbl a space b comma space c quotedbl");
  CloseTable();
  const std::string typed = "VERSION=\"1.0\",A=\"x y\",MSG=\"a b, c\"";
  Expect([&](const TSnapshot& s) { return Defines(s) && Defines(s)->Text == typed; }, "the row showing " + typed);
  if (const TWindow* w = Session->Last.WindowTitled(kProjectOptions)) Session->Screenshot("qhost-string-defines-row", &w->Rect);
  OK();
  // Each value in double quotes, its quotes doubled, for the pair; each pair so again for the list.
  const std::string stored = "CC_Defines=\"VERSION=\"\"\"\"\"\"1.0\"\"\"\"\"\"\",\"A=\"\"\"\"\"\"x y\"\"\"\"\"\"\","
                             "\"MSG=\"\"\"\"\"\"a b, c\"\"\"\"\"\"\"\n";
  EXPECT_EQ(Project(), Replaced(Before, "CC_Include=.\n", "CC_Include=.\n" + stored));

  platform::TSpawnOptions build;
  build.Program = std::string(QUILL_BUILD_DIR) + "/host/qhost";
  build.Arguments = {"build", "demo/demo.qprj"};
  build.Environment = Environment;
  build.WorkingDirectory = Root.string();
  build.CaptureOutput = true;
  const e2e::TRun built = e2e::Collect(*platform::TProcess::Spawn(build), 120);
  ASSERT_EQ(built.ExitCode, 0) << built.Output;
  platform::TSpawnOptions program;
  program.Program = (Root / "demo" / "out" / "demo.elf").string();
  program.CaptureOutput = true;
  EXPECT_EQ(e2e::Collect(*platform::TProcess::Spawn(program), 60).Output, "1.0\nx y\na b, c\n");
}

}  // namespace
