// The option page's logic against a small product (tests/data/manager/option_page): toolchain choice,
// group tree and moving between groups, rows and observers, values per toolchain, Apply, devices.
#include "manager/option_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "classlib/classlib.h"
#include "host/orlix/orlix_manager.h"
#include "host/stub/workspace.h"
#include "manager/option_page_interfaces.h"
#include "manager/option_page_rows.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain.h"

using namespace manager;
using controls::TInspectorRow;
using controls::TTreeListNode;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

class OptionPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("qm-page-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir / "proj" / "src");
    fs::copy(QUILL_TEST_DATA "/manager/option_page", FDir / "product", fs::copy_options::recursive);
    toolchain::Finalize();
    toolchain::Initialize();
    classlib::SetMessageBoxHook(
        [this](const std::string&, const std::string& text, classlib::TMsgDlgType, unsigned, int defaultButton) {
          Boxes.push_back(text);
          return defaultButton;
        });
  }
  void TearDown() override {
    FPage.reset();
    Project.reset();
    Host = nullptr;
    classlib::SetMessageBoxHook(nullptr);
    toolchain::Finalize();
    toolchain::Initialize();
    fs::remove_all(FDir);
  }
  // Opens the project with these storage entries ("Section|Key|Value").
  void Open(const Strings& storage = {}) {
    host::TProjectFile file;
    file.Documents = {"src/main.c"};
    for (const std::string& entry : storage) {
      const size_t a = entry.find('|'), b = entry.find('|', a + 1);
      file.Options.Set(entry.substr(0, a), entry.substr(a + 1, b - a - 1), entry.substr(b + 1));
    }
    Host = classlib::MakeInterfaced<host::TProject>((FDir / "proj" / "p.qprj").string(), file);
    Project = toolchain::TProject::Create(Host.Get(), (FDir / "product").string(), "");
  }
  TOptionPage& Page(bool isProject = true, rtl::IDeviceManager* devices = nullptr) {
    const std::string doc = isProject ? Project->GetProjectFileName() : (FDir / "proj" / "src" / "main.c").string();
    FPage = std::make_unique<TOptionPage>(doc, isProject);
    FPage->Populate(Project.get(), devices);
    return *FPage;
  }
  TOptionPage& Morvane(bool isProject = true) {
    Open();
    TOptionPage& p = Page(isProject);
    p.ChooseToolchain("Morvane 3000");
    return p;
  }
  std::string Stored(const std::string& section, const std::string& key) {
    std::string v;
    classlib::OleCheck(Project->GetOptionsStorage()->GetExternalParameterValue(section, key, "<none>", v));
    return v;
  }
  // The values a document has stored (for the project: its own).
  std::pair<Strings, Strings> StoredOptions(const std::string& document) {
    classlib::TStringList ids, values;
    Project->OptionStore->ReadOptions(document, ids, values);
    return {ids.ToVector(), values.ToVector()};
  }

  fs::path FDir;
  classlib::IPtr<host::TProject> Host;
  std::unique_ptr<toolchain::TProject> Project;
  std::unique_ptr<TOptionPage> FPage;
  Strings Boxes;
};

TTreeListNode* NodeNamed(TOptionPage& p, const std::string& caption) {
  TTreeListNode* found = nullptr;
  std::function<void(TTreeListNode*)> walk = [&](TTreeListNode* n) {
    if (!found && n->Text(0) == caption) found = n;
    for (int i = 0; i < n->Count(); ++i) walk(n->Child(i));
  };
  for (int i = 0; i < p.Tree.Count(); ++i) walk(p.Tree.Node(i));
  return found;
}

std::string Focused(TOptionPage& p) { return p.FocusedNode() ? p.FocusedNode()->Text(0) : "<none>"; }

TInspectorRow* RowNamed(TOptionPage& p, const std::string& caption) {
  for (TInspectorRow* r : p.Inspector.AllRows())
    if (r->Caption == caption) return r;
  return nullptr;
}

Strings Captions(const std::vector<TInspectorRow*>& rows) {
  Strings r;
  for (auto* row : rows) r.push_back(row->Caption);
  return r;
}

// ---- populating ----

TEST_F(OptionPageTest, ToolchainFromTheProjectTheStorageTheDeviceOrMorvane) {
  auto catalogue = std::make_shared<host::TDeviceCatalogue>();
  catalogue->Load(QUILL_TEST_DATA "/devices/catalogue.ini");
  auto devices = host::MakeCatalogueDeviceManager(catalogue);
  struct {
    const char* what;
    Strings storage;
    bool clearCurrent;
    bool withDevices;
    const char* shown;
    const char* stored;  // "KYV" / "ToolchainName" after opening
  } cases[] = {
      {"the project's current toolchain (first in name order)", {}, false, false, "Alpha chain", "<none>"},
      {"none: Morvane 3000", {}, true, false, "Morvane 3000", "<none>"},
      {"none: the stored name", {"KYV|ToolchainName|Alpha chain"}, true, false, "Alpha chain", "Alpha chain"},
      // the device's toolchain is stored at once, without suffix, where the step before looks next time
      {"none: the device's toolchain", {"KYV|DeviceName|MV3000"}, true, true, "Morvane 3000", "Morvane 3000"},
      {"a device of an unknown toolchain: Morvane 3000", {"KYV|DeviceName|ACME1"}, true, true, "Morvane 3000",
       "<none>"},
  };
  for (const auto& c : cases) {
    Open(c.storage);
    if (c.clearCurrent) Project->CurrentToolchain = nullptr;
    TOptionPage& p = Page(true, c.withDevices ? devices.Get() : nullptr);
    EXPECT_EQ(p.ChoiceText(), c.shown) << c.what;
    EXPECT_EQ(p.ShownToolchain(), c.shown) << c.what;
    ASSERT_NE(Project->CurrentToolchain, nullptr) << c.what;
    EXPECT_EQ(Project->CurrentToolchain->Name, c.shown) << c.what;
    EXPECT_EQ(Stored("KYV", "ToolchainName"), c.stored) << c.what;
    EXPECT_EQ(Stored("KYV_mv", "ToolchainName"), "<none>") << c.what;
  }
}

TEST_F(OptionPageTest, TheChoiceLeavesOutIncludeOnlyAndHiddenToolchains) {
  Open();
  TOptionPage& p = Page();
  EXPECT_EQ(p.ToolchainChoices, (Strings{"Alpha chain", "Morvane 3000"}));
  p.ChooseToolchain("Hidden chain");  // no item of the list
  EXPECT_EQ(p.ChoiceText(), "Alpha chain");
  p.ChooseToolchain("Morvane 3000");
  EXPECT_EQ(p.ShownToolchain(), "Morvane 3000");
}

// ---- groups ----

TEST_F(OptionPageTest, GroupTreeAndRedirects) {
  TOptionPage& p = Morvane();
  std::vector<std::string> top;
  for (int i = 0; i < p.Tree.Count(); ++i) top.push_back(p.Tree.Node(i)->Text(0));
  EXPECT_EQ(top, (Strings{"Output", "Compiler", "Extras", "Frozen", "Tables"}));
  EXPECT_EQ(NodeNamed(p, "Output")->Count(), 2);
  // The first node has no options of its own: its first child is shown.
  EXPECT_EQ(Focused(p), "Hex");
  p.FocusNode(NodeNamed(p, "Map"));
  p.FocusNode(NodeNamed(p, "Compiler"));
  EXPECT_EQ(Focused(p), "Compiler");
  p.FocusNode(NodeNamed(p, "Output"));
  EXPECT_EQ(Focused(p), "Map");  // the child visited last
  // A frozen group and everything below it are disabled.
  EXPECT_TRUE(p.IsNodeDisabled(NodeNamed(p, "Frozen")));
  EXPECT_TRUE(p.IsNodeDisabled(NodeNamed(p, "Inner")));
  EXPECT_FALSE(p.IsNodeDisabled(NodeNamed(p, "Compiler")));
  p.SelectPage("cc");
  EXPECT_EQ(Focused(p), "Compiler");
  p.SelectPage("nothing");
  EXPECT_EQ(Focused(p), "Compiler");
}

TEST_F(OptionPageTest, MovingUpOntoARedirectingGroupSkipsIt) {
  TOptionPage& p = Morvane();
  p.FocusNode(NodeNamed(p, "Extras"));  // visited once: it redirects to More from now on
  EXPECT_EQ(Focused(p), "More");
  p.FocusNode(NodeNamed(p, "Frozen"));
  p.TreeKeyDown();
  p.FocusNode(NodeNamed(p, "Extras"));
  EXPECT_EQ(Focused(p), "Compiler");
  // The first node has nothing above it: it is entered as usual.
  p.TreeKeyDown();
  p.FocusNode(NodeNamed(p, "Output"));
  EXPECT_EQ(Focused(p), "Hex");
}

// ---- rows and observers ----

TEST_F(OptionPageTest, RowsOfAGroup) {
  TOptionPage& p = Morvane();
  p.FocusNode(NodeNamed(p, "Compiler"));
  EXPECT_EQ(Captions(p.Inspector.DisplayedRows()),
            (Strings{"General", "Defines", "Level", "Depends", "Optimization", "All", "Extra", "Path", "Fixed"}));
  TInspectorRow* opt = RowNamed(p, "Optimization");
  ASSERT_NE(opt, nullptr);
  EXPECT_EQ(opt->Kind(), controls::irkPick);
  EXPECT_EQ(opt->Items, (Strings{"None", "Size"}));  // the frozen choice left its list
  EXPECT_EQ(opt->Text(), "Size");
  EXPECT_EQ(RowNamed(p, "All")->Text(), "True");
  EXPECT_EQ(RowNamed(p, "Extra")->Text(), "False");
  EXPECT_EQ(RowNamed(p, "Path")->ButtonCount, 2);
  EXPECT_EQ(RowNamed(p, "Level")->Text(), "2");   // the default script's value
  EXPECT_TRUE(RowNamed(p, "Fixed")->ReadOnly());  // marked so in the definition, whatever the states say
  EXPECT_FALSE(RowNamed(p, "Defines")->ReadOnly());
  // A frozen group's rows are read-only.
  p.FocusNode(NodeNamed(p, "Frozen"));
  EXPECT_TRUE(RowNamed(p, "Frozen text")->ReadOnly());
}

TEST_F(OptionPageTest, ObserversCarryValues) {
  TOptionPage& p = Morvane();
  p.FocusNode(NodeNamed(p, "Compiler"));
  auto edit = [&](const std::string& caption, const std::string& text) {
    TInspectorRow* row = RowNamed(p, caption);
    ASSERT_TRUE(p.Inspector.BeginEdit(row)) << caption;
    p.Inspector.EditText = text;
    p.Inspector.PostEdit();
    p.RowEdited(*row);
  };
  edit("Defines", "FROZEN");
  EXPECT_EQ(p.GetOptionValue("Defines"), "FROZEN");
  EXPECT_EQ(p.GetOptionValue("Count"), "x");  // OnChange once
  // ... then the conditions again: Depends is frozen now.
  EXPECT_EQ(p.GetOptionValue("Dep"), "locked");
  EXPECT_EQ(RowNamed(p, "Depends")->Text(), "locked");
  EXPECT_TRUE(RowNamed(p, "Depends")->ReadOnly());
  edit("Defines", "FROZEN");  // no change, no change script
  EXPECT_EQ(p.GetOptionValue("Count"), "x");

  EXPECT_TRUE(p.Inspector.ToggleCheck(RowNamed(p, "Extra")));
  EXPECT_EQ(p.GetOptionValue("Warn"), "W1,W2");
  EXPECT_TRUE(p.Inspector.ToggleCheck(RowNamed(p, "All")));
  EXPECT_EQ(p.GetOptionValue("Warn"), "W2");
  EXPECT_EQ(RowNamed(p, "All")->Text(), "False");

  EXPECT_TRUE(p.Inspector.ChoosePickItem(RowNamed(p, "Optimization"), "None"));
  EXPECT_EQ(p.GetOptionValue("Opt"), "O0");

  EXPECT_TRUE(p.Inspector.ClickButton(RowNamed(p, "Path"), 1));
  EXPECT_EQ(p.GetOptionValue("Clicked"), "B");
  EXPECT_TRUE(p.Inspector.ClickButton(RowNamed(p, "Path"), 0));
  EXPECT_EQ(p.GetOptionValue("Clicked"), "A");

  // A value set from outside reaches its row.
  p.SetOptionText("Level", "7");
  EXPECT_EQ(RowNamed(p, "Level")->Text(), "7");
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

Strings TableRows(TObserverTable& t) {
  Strings rows;
  for (int i = 0; i < t.Tree().Count(); ++i) {
    std::string r;
    for (int k = 0; k < 4; ++k) r += (k ? "|" : "") + t.Tree().Node(i)->Text(k);
    rows.push_back(r);
  }
  return rows;
}

TEST_F(OptionPageTest, TheTableEditor) {
  TOptionPage& p = Morvane();
  p.SetOptionText("Macros", "MName,A,B,MValue,1,,MKind,K2,K1,MOn,True,False");
  p.FocusNode(NodeNamed(p, "Tables"));
  TObserverTable* table = nullptr;
  for (const auto& o : p.RowObservers())
    if (auto* t = dynamic_cast<TObserverTable*>(o.get())) table = t;
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->Row->ReadOnly());
  EXPECT_EQ(table->Row->Kind(), controls::irkPopup);
  // Choice ids shown as captions, and a new row of defaults at the end.
  table->OpenPopup();
  EXPECT_EQ(TableRows(*table), (Strings{"A|1|String|True", "B||Plain|False", "|1|Plain|True"}));
  table->ClosePopup();  // nothing changed: the same value, the untouched new row left out
  EXPECT_EQ(p.GetOptionValue("Macros"), "MName,A,B,MValue,1,,MKind,K2,K1,MOn,True,False");

  table->OpenPopup();
  controls::TTreeListNode* last = table->Tree().Node(2);
  last->SetText(0, "C");
  table->RowsEdited(last);  // the last row taken: a new one follows
  EXPECT_EQ(table->Tree().Count(), 4);
  controls::TTreeListNode* b = table->Tree().Node(1);
  b->SetText(0, "");
  table->RowsEdited(table->Tree().Node(0));  // B is empty now and goes
  EXPECT_EQ(TableRows(*table), (Strings{"A|1|String|True", "C|1|Plain|True", "|1|Plain|True"}));
  table->DeleteRow(table->Tree().Node(2));  // the new last row stays
  EXPECT_EQ(table->Tree().Count(), 3);
  table->ClosePopup();
  EXPECT_EQ(p.GetOptionValue("Macros"), "MName,A,C,MValue,1,1,MKind,K2,K1,MOn,True,True");
  EXPECT_EQ(table->Row->Text(), "MName,A,C,MValue,1,1,MKind,K2,K1,MOn,True,True");

  // An empty table stores an empty text.
  table->OpenPopup();
  table->DeleteRow(table->Tree().Node(0));
  table->DeleteRow(table->Tree().Node(0));
  table->ClosePopup();
  EXPECT_EQ(p.GetOptionValue("Macros"), "");

  table->ColumnButtonClick(0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Table button click not supported: TOptionText");
}

TEST_F(OptionPageTest, ValuesAreKeptAcrossAToolchainSwitch) {
  TOptionPage& p = Morvane();
  p.SetOptionText("Defines", "KEPT");
  p.ChooseToolchain("Alpha chain");
  EXPECT_EQ(p.GetOptionValue("AlphaText"), "a");
  p.ChooseToolchain("Morvane 3000");
  EXPECT_EQ(p.GetOptionValue("Defines"), "KEPT");
}

// ---- Apply ----

TEST_F(OptionPageTest, ApplyStoresWhatDiffersExactlyAndShowsItBold) {
  TOptionPage& p = Morvane();
  const std::string doc = Project->GetProjectFileName();
  p.LoadDefaults();  // SetDefaults alone stores nothing
  EXPECT_EQ(StoredOptions(doc).first, Strings{});
  p.SetOptionText("Defines", "debug");  // only the case differs
  p.SetOptionText("Level", "1");        // the plain default, but the default script says 2
  p.SetOptionText("Warn", "W2");
  p.SetOptionText("MoreText", "m");  // as the default
  p.FocusNode(NodeNamed(p, "Compiler"));
  EXPECT_TRUE(p.IsRowModified(*RowNamed(p, "Defines")));
  EXPECT_TRUE(p.IsRowModified(*RowNamed(p, "Level")));
  EXPECT_FALSE(p.IsRowModified(*RowNamed(p, "Depends")));
  EXPECT_TRUE(p.IsRowModified(*RowNamed(p, "All")));
  EXPECT_TRUE(p.IsRowModified(*RowNamed(p, "Extra")));
  EXPECT_FALSE(p.IsRowModified(*RowNamed(p, "Optimization")));
  p.Apply();
  auto [ids, values] = StoredOptions(doc);
  // The frozen group's value is its freeze state, not its (empty) default: stored too.
  EXPECT_EQ(ids, (Strings{"Defines", "Level", "Warn", "W1", "W2", "GFrozen"}));
  EXPECT_EQ(values, (Strings{"debug", "1", "W2", "0", "1", "x"}));
  // The toolchain chosen is stored at Apply, in its own section.
  EXPECT_EQ(Stored("KYV_mv", "ToolchainName"), "Morvane 3000");
  EXPECT_EQ(Project->CurrentToolchain->Name, "Morvane 3000");
}

// A column's variable holds one cell at a time (the last row's once a command line was made from the table):
// only the table's own value is stored.
TEST_F(OptionPageTest, ApplyStoresATablesCellsOnlyInTheTable) {
  TOptionPage& p = Morvane();
  p.SetOptionText("Macros", "MName,A,MValue,9,MKind,K2,MOn,True");
  p.SetOptionText("MName", "A");
  p.SetOptionText("MValue", "9");
  p.SetOptionText("MKind", "K2");
  p.Apply();
  auto [ids, values] = StoredOptions(Project->GetProjectFileName());
  // (the frozen group's value is its freeze state, stored as ever)
  EXPECT_EQ(ids, (Strings{"GFrozen", "Macros"}));
  EXPECT_EQ(values, (Strings{"x", "MName,A,MValue,9,MKind,K2,MOn,True"}));
}

TEST_F(OptionPageTest, TheChosenToolchainIsTheProjectsWhenItOpensAgain) {
  Open();
  {
    TOptionPage& p = Page();
    EXPECT_EQ(p.ShownToolchain(), "Alpha chain");
    p.ChooseToolchain("Morvane 3000");
    p.Apply();
  }
  EXPECT_EQ(Stored("KYV_al", "ToolchainName"), "<none>");
  EXPECT_EQ(Stored("KYV_mv", "ToolchainName"), "Morvane 3000");
  // The same host project opened again.
  Project = toolchain::TProject::Create(Host.Get(), (FDir / "product").string(), "");
  ASSERT_NE(Project->CurrentToolchain, nullptr);
  EXPECT_EQ(Project->CurrentToolchain->Name, "Morvane 3000");
  // A choice in the first toolchain's own section still comes first.
  Open({"KYV_al|ToolchainName|Alpha chain", "KYV_mv|ToolchainName|Morvane 3000"});
  EXPECT_EQ(Project->CurrentToolchain->Name, "Alpha chain");
  // A name stored in another group's section that is no toolchain of that group is not a choice.
  Open({"KYV_mv|ToolchainName|Alpha chain"});
  EXPECT_EQ(Project->CurrentToolchain->Name, "Alpha chain");
  Open({"KYV_hd|ToolchainName|Morvane 3000"});
  EXPECT_EQ(Project->CurrentToolchain->Name, "Alpha chain");
}

TEST_F(OptionPageTest, AFilePageComparesWithTheProjectsValues) {
  Open();
  {
    TOptionPage& project = Page(true);
    project.ChooseToolchain("Morvane 3000");
    project.SetOptionText("Defines", "PROJ");
    project.Apply();
  }
  const std::string file = (FDir / "proj" / "src" / "main.c").string();
  TOptionPage& p = Page(false);
  EXPECT_EQ(p.ShownToolchain(), "Morvane 3000");
  EXPECT_EQ(p.GetOptionValue("Defines"), "PROJ");
  p.FocusNode(NodeNamed(p, "Compiler"));
  EXPECT_FALSE(p.IsRowModified(*RowNamed(p, "Defines")));
  p.SetOptionText("Defines", "DEBUG");  // the default, but not the project's value
  p.SetOptionText("Level", "2");        // no project value: the default
  EXPECT_TRUE(p.IsRowModified(*RowNamed(p, "Defines")));
  p.Apply();
  classlib::TStringList ids, values;
  Project->OptionStore->ReadSection("src/main.c_Options_mv", ids, values);
  EXPECT_EQ(ids.ToVector(), (Strings{"Defines"}));
  EXPECT_EQ(values.ToVector(), (Strings{"DEBUG"}));
}

// What does not apply at a page's level is read-only there, check rows included: on a file's page the
// project's own group and an option marked for the project, on the project's page an option marked for
// files. Nothing of it is stored for the file, even where the project stores a value of its own.
TEST_F(OptionPageTest, WhatDoesNotApplyIsReadOnlyAndNeverStoredForAFile) {
  Open({"DefaultOptions_al|Flags|Keep", "DefaultOptions_al|Keep|1", "DefaultOptions_al|Stop|0"});
  const struct {
    const char* Group;
    const char* Row;
    bool ReadOnlyForTheProject, ReadOnlyForAFile;
  } rows[] = {{"Build", "Stop after an error", false, true},
              {"Build", "Keep temporary files", false, true},
              {"Build", "Jobs", false, true},
              {"Mixed", "Project flag", false, true},
              {"Mixed", "File text", true, false}};
  for (bool isProject : {true, false}) {
    TOptionPage& p = Page(isProject);
    ASSERT_EQ(p.ShownToolchain(), "Alpha chain");
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.Row) + (isProject ? " on the project's page" : " on a file's page"));
      p.FocusNode(NodeNamed(p, r.Group));
      TInspectorRow* row = RowNamed(p, r.Row);
      ASSERT_NE(row, nullptr);
      const bool readOnly = isProject ? r.ReadOnlyForTheProject : r.ReadOnlyForAFile;
      EXPECT_EQ(row->ReadOnly(), readOnly);
      if (row->Kind() == controls::irkCheck) {
        const std::string before = row->Text();
        EXPECT_EQ(p.Inspector.ToggleCheck(row), !readOnly);
        if (readOnly) {
          EXPECT_EQ(row->Text(), before);
        }
      } else {
        EXPECT_EQ(p.Inspector.BeginEdit(row), !readOnly);
        p.Inspector.CancelEdit();
      }
    }
  }
  // A file's page: the build flags as a script or the host might leave them, and the file's own text.
  TOptionPage& p = Page(false);
  EXPECT_EQ(p.GetOptionValue("Flags"), "Keep");  // the project's value shows
  p.SetOptionText("Flags", "Stop,Keep");
  p.SetOptionText("Jobs", "-j4");
  p.SetOptionText("FileText", "mine");
  p.Apply();
  classlib::TStringList ids, values;
  Project->OptionStore->ReadSection("src/main.c_Options_al", ids, values);
  EXPECT_EQ(ids.ToVector(), (Strings{"FileText"}));
  EXPECT_EQ(values.ToVector(), (Strings{"mine"}));
}

// ---- devices ----

class TListener : public classlib::TInterfacedObject, public IDeviceChangeListener {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IDeviceChangeListener)
 public:
  Strings Calls;
  classlib::HRESULT DeviceChanged(const std::string& name) override {
    Calls.push_back(name);
    return classlib::S_OK;
  }
};

TEST_F(OptionPageTest, PickingADevice) {
  auto catalogue = std::make_shared<host::TDeviceCatalogue>();
  catalogue->Load(QUILL_TEST_DATA "/devices/catalogue.ini");
  auto devices = host::MakeCatalogueDeviceManager(catalogue);
  Open({"KYV|DeviceName|MV10"});
  TOptionPage& p = Page(true, devices.Get());
  EXPECT_EQ(p.DeviceText, "MV10");
  auto listener = classlib::MakeInterfaced<TListener>();
  p.DeviceListeners.push_back(
      classlib::IPtr<classlib::IInterface>(static_cast<IDeviceChangeListener*>(listener.Get())));
  TDeviceTreeNode* mv3000 = nullptr;
  p.DeviceTree->Walk([&](TDeviceTreeNode& n) {
    if (n.DeviceName == "MV3000") mv3000 = &n;
    return true;
  });
  ASSERT_NE(mv3000, nullptr);
  p.DeviceNodeClicked(mv3000);
  EXPECT_EQ(p.ShownToolchain(), "Morvane 3000");
  EXPECT_EQ(p.GetOptionValue("Processor"), "Proc3000");
  EXPECT_EQ(p.LabelVendor, "Morvane");
  EXPECT_EQ(p.LabelFamily, "MV Series");
  EXPECT_EQ(Project->DeviceName, "MV3000");
  p.DeviceNodeClicked(mv3000);  // the same device: no second notification
  EXPECT_EQ(listener->Calls, (Strings{"MV3000"}));
}

// Before any device is chosen the device edit reads "UNKNOWN" and the panel names no toolchain, vendor or
// family; a device nobody knows is shown by name, with nothing more.
TEST_F(OptionPageTest, WithoutADeviceThePanelNamesNone) {
  Open({});
  TOptionPage& none = Page(true, nullptr);
  EXPECT_EQ(none.DeviceText, "UNKNOWN");
  EXPECT_EQ(none.LabelToolchain + none.LabelVendor + none.LabelFamily, "");
}

TEST_F(OptionPageTest, AStoredDeviceNobodyKnowsIsShownAndKept) {
  Open({"KYV|DeviceName|GONE"});
  TOptionPage& p = Page(true, nullptr);
  EXPECT_EQ(p.DeviceText, "GONE");
  EXPECT_EQ(p.LabelToolchain + p.LabelVendor + p.LabelFamily, "");
  EXPECT_EQ(Project->DeviceName, "GONE");
  ASSERT_NE(p.DeviceTree, nullptr);
  EXPECT_EQ(p.DeviceTree->Children.size(), 0u);
}

}  // namespace
