// The dialogs that browse for a file or a folder, as a person meets them on a private X server: the file
// dialog and the folder browser behind an option row's "Browse...", and the open, save and folder dialogs of
// a script form's edits. Whatever is pressed or clicked in them (Delete and the box that may follow answered
// Yes, F2 and a new name, the context menu's entries, the new-folder button), the folders they show stay as
// they were; a save dialog still takes a new file name, and writes nothing. Screenshots go to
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

const std::string kOptionsTitle = "Options for demo";

std::string WithoutAmpersands(std::string text) {
  std::erase(text, '&');
  return text;
}

class BrowseDialogs : public e2e::DemoWindowTest {
 protected:
  // A folder with a file, and in it a folder with files and a folder of its own: what a dialog must not
  // lose (planted anew where a case before may have changed it).
  static void Plant(const fs::path& where) {
    fs::remove_all(where / "keep");
    fs::create_directories(where / "keep" / "inner" / "deeper");
    std::ofstream(where / "keep" / "a.txt") << "a\n";
    std::ofstream(where / "keep" / "inner" / "b.txt") << "b\n";
    std::ofstream(where / "keep" / "inner" / "deeper" / "c.txt") << "c\n";
  }
  // The script whose form holds the three edits that browse (Pickers, or Names with lists of file types),
  // into Root; each of their dialogs starts there.
  void CopyPickers(const std::string& name = "Pickers") {
    fs::copy_file(QUILL_TEST_DATA "/script_forms/" + name + ".pas", Root / (name + ".pas"));
    std::string form = e2e::ReadFile(QUILL_TEST_DATA "/script_forms/" + name + ".dfm");
    const std::string initialDir = "    InitialDir = '" + Root.string() + "'\n";
    for (size_t at = 0; (at = form.find("    Width = 356\n", at)) != std::string::npos; at += initialDir.size() + 16)
      form.insert(at, initialDir);
    std::ofstream(Root / (name + ".dfm"), std::ios::binary) << form;
  }
  // A widget of the dialog (by its title) by its object name.
  TWidget DialogWidget(const std::string& title, const std::string& name) {
    return Widget(
        [&](const TSnapshot& s) -> const TWidget* {
          const TWindow* w = Window(s, title);
          for (const TWidget& x : s.Widgets)
            if (w && x.Window == w->Index && x.Name == name) return &x;
          return nullptr;
        },
        name + " of " + title);
  }
  // Every path below the folder, in order, with the text of each file planted.
  static std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string line = fs::relative(entry.path(), folder).string();
      if (entry.is_regular_file() && entry.path().extension() == ".txt") line += ": " + e2e::ReadFile(entry.path());
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // Waits for the widget; a copy (the next snapshot replaces what Last holds).
  TWidget Widget(const std::function<const TWidget*(const TSnapshot&)>& find, const std::string& what) {
    Session->WaitFor([&](const TSnapshot& s) { return find(s) != nullptr; });
    const TWidget* widget = find(Session->Last);
    EXPECT_NE(widget, nullptr) << "no " << what << "\n" << Session->Output();
    return widget ? *widget : TWidget{};
  }
  // The browse button inside a rectangle (an edit's, or an inspector row's value cell).
  TWidget BrowseButtonIn(const std::function<std::optional<TRect>(const TSnapshot&)>& area, const std::string& what) {
    return Widget(
        [&](const TSnapshot& s) -> const TWidget* {
          const std::optional<TRect> r = area(s);
          if (!r) return nullptr;
          for (const TWidget& w : s.Widgets)
            if (w.Class == "controls::TXPEditButton" && r->Contains(w.Rect.CenterX(), w.Rect.CenterY())) return &w;
          return nullptr;
        },
        "the browse button of " + what);
  }
  // An option row's "...": its value cell clicked, then the button of the edit that opens there.
  void ClickRowButton(const std::string& group, const std::string& row) {
    Session->WaitFor([&](const TSnapshot& s) { return s.Item("Tree_Group", group) != nullptr; });
    ASSERT_NE(Session->Last.Item("Tree_Group", group), nullptr) << group;
    Session->Click(Session->Last.Item("Tree_Group", group)->Rect);
    auto value = [&](const TSnapshot& s) -> std::optional<TRect> {
      const TItem* caption = s.Item("Inspector", row);
      const TItem* cell = caption ? s.Cell(*caption, 1) : nullptr;
      return cell ? std::optional<TRect>(cell->Rect) : std::nullopt;
    };
    Session->WaitFor([&](const TSnapshot& s) { return value(s).has_value(); });
    ASSERT_TRUE(value(Session->Last)) << row;
    Session->Click(*value(Session->Last));
    Session->Click(BrowseButtonIn(value, row).Rect);
  }
  // A script form's edit's button.
  void ClickEditButton(const std::string& edit) {
    Session->Click(BrowseButtonIn(
                       [&](const TSnapshot& s) -> std::optional<TRect> {
                         const TWidget* w = s.Widget(edit);
                         return w ? std::optional<TRect>(w->Rect) : std::nullopt;
                       },
                       edit)
                       .Rect);
  }

  const TWindow* Window(const TSnapshot& s, const std::string& title) { return s.WindowTitled(title); }
  // The dialog's view of the folder (its list or its detail view, whichever shows), and a spot in it that no
  // entry covers.
  TWidget List(const std::string& title) {
    return Widget(
        [&](const TSnapshot& s) -> const TWidget* {
          const TWindow* w = Window(s, title);
          for (const TWidget& x : s.Widgets)
            if (w && x.Window == w->Index && (x.Name == "listView" || x.Name == "treeView")) return &x;
          return nullptr;
        },
        "the list of " + title);
  }
  static std::pair<int, int> Empty(const TWidget& list) { return {list.Rect.X + list.Rect.W - 12, list.Rect.Y + list.Rect.H - 12}; }
  // The entry of the dialog's view showing the name.
  static const TItem* EntryIn(const TSnapshot& s, const std::string& name) {
    for (const char* view : {"listView", "treeView"})
      if (const TItem* item = s.Item(view, name)) return item;
    return nullptr;
  }
  std::optional<TItem> Entry(const std::string& name, int timeoutMs = 30000) {
    Session->WaitFor([&](const TSnapshot& s) { return EntryIn(s, name) != nullptr; }, timeoutMs);
    const TItem* item = EntryIn(Session->Last, name);
    return item ? std::optional<TItem>(*item) : std::nullopt;
  }
  // A box that opened over the dialog (Qt's "Delete" question) is answered Yes, as the person in the
  // report did; a screenshot shows it.
  void AnswerAnyBoxYes(const std::string& title, const std::string& shot) {
    Session->Settle();
    const TSnapshot s = Session->Last;
    for (const TWindow& w : s.Windows) {
      if (w.Title == title || w.Title == kOptionsTitle || !w.Has('m') || w.Class != "QMessageBox") continue;
      Session->Screenshot(shot, &w.Rect);
      for (const TWidget& b : s.Widgets)
        if (b.Window == w.Index && WithoutAmpersands(b.Text) == "Yes") Session->Click(b.Rect);
      Session->Settle();
    }
  }
  // An editor open in the list (a rename, a new folder's name): a name typed and the list clicked, which ends
  // the edit as a person ends it.
  void TypeIntoAnyEditor(const std::string& title, const std::string& name) {
    Session->Settle();
    const TWidget* focused = Session->Last.Focused();
    const TWidget list = List(title);
    if (focused && focused->Class.find("LineEdit") != std::string::npos && list.Rect.Contains(focused->Rect.CenterX(), focused->Rect.CenterY())) {
      Session->Xdotool({"type", "--delay", "20", name});
      const auto [x, y] = Empty(list);
      Session->Click(x, y);
      Session->Settle();
    }
  }
  // The context menu at a spot of the list: its entry clicked (a disabled one does nothing), the menu closed
  // if it stays. Empty when the menu had no such entry.
  bool ClickMenuEntry(const std::string& title, int x, int y, const std::string& entry, const std::string& shot) {
    Session->Click(x, y, 3);
    const bool menu = Session->WaitFor([](const TSnapshot& s) {
      return std::any_of(s.Windows.begin(), s.Windows.end(), [](const TWindow& w) { return w.Has('p') && w.Has('v'); });
    });
    EXPECT_TRUE(menu) << "no context menu in " << title;
    if (!menu) return false;
    Session->Settle();
    const TSnapshot s = Session->Last;
    const TWindow* popup = nullptr;
    for (const TWindow& w : s.Windows)
      if (w.Has('p')) popup = &w;
    if (!shot.empty()) Session->Screenshot(shot, &popup->Rect);
    bool found = false;
    for (const TItem& i : s.Items)
      if (i.Window == popup->Index && WithoutAmpersands(i.Text) == entry) {
        found = true;
        Session->Click(i.Rect);
        break;
      }
    Session->Settle();
    if (std::any_of(Session->Last.Windows.begin(), Session->Last.Windows.end(), [](const TWindow& w) { return w.Has('p'); }))
      Session->Key("Escape");
    Session->Settle();
    return found;
  }

  // In the dialog (by its title) that shows the folder `shown`, where keep/ was planted: into keep, inner selected,
  // then everything a person could try on it. Nothing in keep changes, and nothing is made there.
  void TryEverything(const std::string& title, const fs::path& shown, const std::string& name) {
    SCOPED_TRACE(title);
    const std::vector<std::string> before = Listing(shown / "keep");
    ASSERT_TRUE(Session->WaitForWindow(title)) << Session->Output();
    const std::optional<TItem> keep = Entry("keep");
    ASSERT_TRUE(keep) << "the dialog does not show keep/\n" << Shown();
    // Into keep by a double click where keep stands once the list stands still (the folder's entries come in,
    // and are sorted, after the dialog shows). A loaded machine may deliver the two clicks too far apart: keep
    // is then only selected once qhost has taken them, and the double click is made again, as a person would.
    const auto inKeep = [&](const TSnapshot& s) {
      const TWidget* folder = s.Widget("lookInCombo");
      return folder && folder->Text == (shown / "keep").string();
    };
    for (int tries = 0; tries < 3 && !(Session->Settle() && inKeep(Session->Last)); ++tries) {
      const TItem* at = EntryIn(Session->Last, "keep");
      if (!at) break;
      Session->DoubleClick(at->Rect.CenterX(), at->Rect.CenterY());
    }
    ASSERT_TRUE(Entry("inner")) << "the dialog did not go into keep/\n" << Shown();
    const TWidget list = List(title);
    const auto [emptyX, emptyY] = Empty(list);

    // inner, still there before each step, selected by a click unless it is (a second click would be a double
    // click, which opens it).
    auto select = [&](const std::string& step) -> std::optional<TItem> {
      std::optional<TItem> inner = Entry("inner", 5000);
      EXPECT_TRUE(inner) << "inner/ is gone before " << step;
      if (inner && !inner->Has('s')) Session->Click(inner->Rect);
      return inner;
    };
    // Delete, and the box (if one comes) answered Yes.
    if (select("Delete")) {
      Session->Key("Delete");
      AnswerAnyBoxYes(title, "browse-" + name + "-delete-box");
    }
    // F2 and a new name.
    if (select("F2")) {
      Session->Key("F2");
      TypeIntoAnyEditor(title, "renamed");
    }
    // The context menu's entries, each with what it may ask for.
    if (std::optional<TItem> inner = select("the menu's Delete")) {
      ClickMenuEntry(title, inner->Rect.CenterX(), inner->Rect.CenterY(), "Delete", "browse-" + name + "-menu");
      AnswerAnyBoxYes(title, "browse-" + name + "-menu-delete-box");
    }
    if (std::optional<TItem> inner = select("the menu's Rename")) {
      ClickMenuEntry(title, inner->Rect.CenterX(), inner->Rect.CenterY(), "Rename", "");
      TypeIntoAnyEditor(title, "renamed");
    }
    ClickMenuEntry(title, emptyX, emptyY, "New Folder", "");
    TypeIntoAnyEditor(title, "made");
    // The tool button that makes a folder.
    const TSnapshot s = Session->Snapshot();
    const TWindow* dialog = Window(s, title);
    for (const TWidget& w : s.Widgets)
      if (dialog && w.Window == dialog->Index && w.Name == "newFolderButton") {
        Session->Click(w.Rect);
        TypeIntoAnyEditor(title, "made");
      }
    Session->Settle();
    if (const TWindow* w = Window(Session->Last, title)) Session->Screenshot("browse-" + name + "-after", &w->Rect);
    EXPECT_EQ(Listing(shown / "keep"), before);
    EXPECT_TRUE(Session->Alive()) << Session->Output();
  }
  // Clicks the dialog's button showing the text and waits until the dialog is gone (for qhost's own window,
  // see ExitCode).
  void Close(const std::string& title, const std::string& button, bool last = false) {
    const TWidget b = Widget(
        [&](const TSnapshot& s) -> const TWidget* {
          const TWindow* w = Window(s, title);
          for (const TWidget& x : s.Widgets)
            if (w && x.Window == w->Index && WithoutAmpersands(x.Text) == button &&
                (x.Class.find("Button") != std::string::npos || x.Class.find("Btn") != std::string::npos))
              return &x;
          return nullptr;
        },
        button + " in " + title);
    Session->Click(b.Rect);
    if (last) return;
    EXPECT_TRUE(Session->WaitFor([&](const TSnapshot& s) { return Window(s, title) == nullptr; })) << title << " stays";
  }
};

// An option row's "Browse...": the file dialog of the linker script and the folder browser of the output
// folder, both over the project's folder.
TEST_F(BrowseDialogs, AnOptionRowsDialogsChangeNoFolder) {
  const struct {
    const char* Group;
    const char* Row;
    const char* Title;
    const char* Name;
  } rows[] = {{"Linker", "Linker script", "Open", "row-file"},
              {"Build settings", "Output folder", "Select Directory", "row-folder"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Row);
    Plant(Root / "demo");
    if (!Open({"options", "demo/demo.qprj"}, kOptionsTitle)) return;
    ClickRowButton(r.Group, r.Row);
    TryEverything(r.Title, Root / "demo", r.Name);
    Close(r.Title, "Cancel");
    Close(kOptionsTitle, "Cancel", true);
    EXPECT_EQ(ExitCode(), 1) << Session->Output();
    EXPECT_EQ(e2e::ReadFile(Root / "demo" / "demo.qprj"), Demo);
  }
}

// A script form's three edits: the open dialog, the save dialog and the folder browser, each starting in
// the folder that holds keep/. The save dialog then takes a name that is not there yet: the edit shows it, and no
// file is made.
TEST_F(BrowseDialogs, AScriptFormsDialogsChangeNoFolderAndSaveStillTakesANewName) {
  CopyPickers();
  const std::string title = "Pick files and folders";
  if (!Open({"script", "Pickers.pas"}, title)) return;
  const struct {
    const char* Edit;
    const char* Title;
    const char* Name;
  } edits[] = {{"OpenEdit", "Open a file", "script-open"},
               {"FolderEdit", "Pick a folder", "script-folder"},
               {"SaveEdit", "Save as", "script-save"}};
  for (const auto& e : edits) {
    Plant(Root);
    ClickEditButton(e.Edit);
    TryEverything(e.Title, Root, e.Name);
    if (std::string(e.Edit) != "SaveEdit") {
      Close(e.Title, "Cancel");
      continue;
    }
    const TWidget name = Widget(
        [&](const TSnapshot& s) -> const TWidget* {
          const TWindow* w = Window(s, e.Title);
          for (const TWidget& x : s.Widgets)
            if (w && x.Window == w->Index && x.Name == "fileNameEdit") return &x;
          return nullptr;
        },
        "the file name's edit");
    Session->Click(name.Rect);
    Session->Key("ctrl+a");
    Session->Xdotool({"type", "--delay", "20", "fresh.txt"});
    Close(e.Title, "Save");
    const std::string chosen = (Root / "keep" / "fresh.txt").string();
    EXPECT_TRUE(Session->WaitFor([&](const TSnapshot& s) { return s.Widget("SaveEdit") && s.Widget("SaveEdit")->Text == chosen; }))
        << "the edit does not show " << chosen << "\n" << Session->Output();
    EXPECT_FALSE(fs::exists(chosen));
  }
  Close(title, "Cancel", true);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
}

// Seeded random clicks and keys in each of the script form's dialogs (replay a failure with
// QUILL_MONKEY_SEED=N; its dialogs take N, N+1, N+2): qhost lives through them, each dialog still answers
// its Cancel, and keep/ is as it was.
TEST_F(BrowseDialogs, RandomClicksAndKeysInEachDialog) {
  CopyPickers();
  Plant(Root);
  const std::vector<std::string> before = Listing(Root / "keep");
  const std::string title = "Pick files and folders";
  if (!Open({"script", "Pickers.pas"}, title)) return;
  const struct {
    const char* Edit;
    const char* Title;
    const char* Accept;
  } edits[] = {{"OpenEdit", "Open a file", "Open"}, {"FolderEdit", "Pick a folder", "Choose"}, {"SaveEdit", "Save as", "Save"}};
  const unsigned first = MonkeySeed(10);
  unsigned seed = first;
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Title);
    ClickEditButton(e.Edit);
    ASSERT_TRUE(Session->WaitForWindow(e.Title)) << Shown();
    Session->Settle();
    TMonkeyOptions options;
    options.Seed = seed++;
    options.Events = MonkeyEvents(200);
    options.Window = e.Title;
    for (const char* button : {e.Accept, "Cancel"}) {
      const TWidget b = Widget(
          [&](const TSnapshot& s) -> const TWidget* {
            const TWindow* w = Window(s, e.Title);
            for (const TWidget& x : s.Widgets)
              if (w && x.Window == w->Index && x.Class == "QPushButton" && WithoutAmpersands(x.Text) == button) return &x;
            return nullptr;
          },
          std::string(button) + " in " + e.Title);
      options.Avoid.push_back(b.Rect);
    }
    EXPECT_EQ(RunMonkey(*Session, options), "")
        << "seed " << options.Seed << " (replay with QUILL_MONKEY_SEED=" << first << ")";
    ASSERT_TRUE(Session->Alive()) << Session->Output();
    // The monkey may have chosen a file by a double click, which ends the dialog.
    CloseWhatIsOver(*Session, e.Title);
    if (Session->Snapshot().WindowTitled(e.Title)) Close(e.Title, "Cancel");
  }
  EXPECT_EQ(Listing(Root / "keep"), before);
  Close(title, "Cancel", true);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
}

// A name typed into a dialog's name box is the name chosen, double quotes and all (Qt reads a quote there as
// the start of a list of quoted names: new"name.c gave name.c, a file that is there). The save dialog takes
// a name that is not there yet and makes nothing; the open dialog and the folder browser take ones that are.
TEST_F(BrowseDialogs, ATypedNameIsTakenWholeQuotesAndAll) {
  CopyPickers("Names");
  std::ofstream(Root / "name.c") << "there\n";
  std::ofstream(Root / "a\"b.c") << "there\n";
  fs::create_directory(Root / "fo\"lder");
  const std::string title = "Name files and folders";
  if (!Open({"script", "Names.pas"}, title)) return;
  const struct {
    const char* Edit;
    const char* Title;
    const char* Accept;
    const char* Typed;
    const char* Shot;
  } cases[] = {{"SaveEdit", "Save as", "Save", "new\"name.c", "browse-typed-save"},
               {"OpenEdit", "Open a file", "Open", "a\"b.c", "browse-typed-open"},
               {"FolderEdit", "Pick a folder", "Choose", "fo\"lder", "browse-typed-folder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Edit);
    ClickEditButton(c.Edit);
    ASSERT_TRUE(Session->WaitForWindow(c.Title)) << Shown();
    Session->Click(DialogWidget(c.Title, "fileNameEdit").Rect);
    Session->Key("ctrl+a");
    Session->Xdotool({"type", "--delay", "20", c.Typed});
    EXPECT_TRUE(Session->WaitFor([&](const TSnapshot& s) {
      const TWidget* box = s.Widget("fileNameEdit");
      return box && box->Text == c.Typed;
    })) << Shown();
    Session->Settle();
    if (const TWindow* w = Window(Session->Last, c.Title)) Session->Screenshot(c.Shot, &w->Rect);
    // The box's completion list, when it offers the name, goes as a person sends it away (else the click on
    // the button only closes it).
    const auto popup = [](const TSnapshot& s) {
      return std::any_of(s.Windows.begin(), s.Windows.end(), [](const TWindow& w) { return w.Has('p'); });
    };
    if (popup(Session->Last)) {
      Session->Key("Escape");
      EXPECT_TRUE(Session->WaitFor([&](const TSnapshot& s) { return !popup(s); })) << Shown();
    }
    Close(c.Title, c.Accept);
    const std::string chosen = (Root / c.Typed).string();
    EXPECT_TRUE(Session->WaitFor(
        [&](const TSnapshot& s) { return s.Widget(c.Edit) && s.Widget(c.Edit)->Text == chosen; }))
        << "the edit does not show " << chosen << "\n" << Shown();
  }
  EXPECT_FALSE(fs::exists(Root / "new\"name.c"));
  EXPECT_EQ(e2e::ReadFile(Root / "name.c"), "there\n");
  Close(title, "Cancel", true);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
}

// A file-type list shows each caption as the form's filter gives it, once: "C sources (*.c)" already holds
// its mask, "All files" has none to show. The masks still choose what the dialog lists.
TEST_F(BrowseDialogs, AFileTypeListShowsEachCaptionOnce) {
  CopyPickers("Names");
  std::ofstream(Root / "main.c") << "int main(void) { return 0; }\n";
  std::ofstream(Root / "notes.txt") << "notes\n";
  const std::string title = "Name files and folders";
  if (!Open({"script", "Names.pas"}, title)) return;
  ClickEditButton("SaveEdit");
  ASSERT_TRUE(Session->WaitForWindow("Save as")) << Shown();
  ASSERT_TRUE(Entry("main.c")) << Shown();
  EXPECT_EQ(EntryIn(Session->Last, "notes.txt"), nullptr) << "the C sources' mask lets notes.txt through";
  Session->Click(DialogWidget("Save as", "fileTypeCombo").Rect);
  // the entries of the list that dropped down
  const auto dropped = [](const TSnapshot& s) {
    std::vector<const TItem*> items;
    for (const TWindow& w : s.Windows)
      if (w.Has('p'))
        for (const TItem& i : s.Items)
          if (i.Window == w.Index) items.push_back(&i);
    return items;
  };
  const auto shown = [&](const TSnapshot& s) {
    std::vector<std::string> texts;
    for (const TItem* i : dropped(s)) texts.push_back(i->Text);
    return texts;
  };
  const std::vector<std::string> expected = {"C sources (*.c)", "All files"};
  EXPECT_TRUE(Session->WaitFor([&](const TSnapshot& s) { return shown(s) == expected; }))
      << "the list shows " << ::testing::PrintToString(shown(Session->Last)) << "\n" << Shown();
  Session->Settle();
  Session->Screenshot("browse-file-types");  // the dialog and the list below it
  for (const TItem* i : dropped(Session->Last))
    if (i->Text == "All files") Session->Click(i->Rect);
  EXPECT_TRUE(Entry("notes.txt")) << "All files does not list notes.txt";
  Close("Save as", "Cancel");
  Close(title, "Cancel", true);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
}

// The dialogs keep nothing in the settings that Qt's dialogs share (QtProject.conf: history, last folder,
// sidebar, views): each of the three opened and closed, the save dialog given a name. The user's file, there
// before, is as it was, and nothing else is written among the settings.
TEST_F(BrowseDialogs, APickerKeepsNothingInQtsSharedSettings) {
  CopyPickers();
  Plant(Root);
  const fs::path config = Root / "config";
  fs::create_directories(config);
  const std::string shared = "[FileDialog]\nshortcuts=file:, file:///usr\nviewMode=Detail\n";
  std::ofstream(config / "QtProject.conf") << shared;
  const auto listing = [&] {
    std::vector<std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(config)) all.push_back(entry.path().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<std::string> before = listing();
  const std::string title = "Pick files and folders";
  if (!Open({"script", "Pickers.pas"}, title)) return;
  const struct {
    const char* Edit;
    const char* Title;
  } edits[] = {{"OpenEdit", "Open a file"}, {"FolderEdit", "Pick a folder"}, {"SaveEdit", "Save as"}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Edit);
    ClickEditButton(e.Edit);
    ASSERT_TRUE(Session->WaitForWindow(e.Title)) << Shown();
    ASSERT_TRUE(Entry("keep")) << Shown();
    if (std::string(e.Edit) == "SaveEdit") {
      Session->Click(DialogWidget(e.Title, "fileNameEdit").Rect);
      Session->Key("ctrl+a");
      Session->Xdotool({"type", "--delay", "20", "fresh.txt"});
      Close(e.Title, "Save");
    } else {
      Close(e.Title, "Cancel");
    }
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(e2e::ReadFile(config / "QtProject.conf"), shared);
  }
  Close(title, "Cancel", true);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(e2e::ReadFile(config / "QtProject.conf"), shared);
}

}  // namespace
