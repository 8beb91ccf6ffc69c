// Definitions kept beside the compiled scripts: what a process reads back is what the reader made of the
// file, and a definition that is no longer the file it was kept from is read again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"
#include "tests/support/wait_until.h"
#include "toolchain/definition_cache.h"
#include "toolchain/option.h"
#include "toolchain/project.h"
#include "toolchain/script_cache.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_routines.h"
#include "toolchain/toolchain_xml_parser.h"
#include "toolchain/xml_document.h"

using namespace toolchain;
using toolchain_test::MessageRecorder;
using toolchain_test::TempDir;
namespace fs = std::filesystem;

namespace {

// Every field of the toolchain as the reader fills it, one line each, so that two toolchains compare whole.
class TDump {
 public:
  std::ostringstream Out;
  const TToolChain* Tc = nullptr;

  void Script(const char* what, const TOptionScript* s) {
    if (!s) return;
    Out << what << " " << s->Name << "|" << s->Text << "|" << s->Location << "|" << s->Place.File << ":"
        << s->Place.Line << ":" << s->Place.Column << "\n";
  }
  void List(const char* what, const classlib::TStrings& list) {
    Out << what;
    for (int i = 0; i < list.Count(); ++i) Out << "|" << list[i];
    Out << "\n";
  }
  void Option(const TOption& o, const TOption* parent) {
    Out << "option " << int(o.Kind) << " role " << int(o.ValueRole) << " level " << o.Level << " parent "
        << (o.Parent == parent) << "|" << o.Caption << "|" << o.DefaultState << "|" << o.DefaultStateScript << "|"
        << o.Id << "|" << o.ToolId << "|" << o.ToolTip << "|" << o.ToolTipRef << "|" << o.Visible << o.Global
        << o.Local << " indexed " << (!o.Id.empty() && Tc->FindOption(o.Id) == &o) << "\n";
    for (const TFreezeState* f : o.FreezeStates) {
      Out << "freeze " << f->State << "\n";
      Script("freeze if", f->Condition.get());
    }
    Script("generate if", o.GenerateIf.get());
    Script("selected", o.Selected.get());
    Script("not selected", o.NotSelected.get());
    Script("on click", o.OnClick.get());
    Script("on change", o.OnChange.get());
    Script("on close", o.OnClose.get());
    List("file masks", o.FileMasks);
    if (auto* t = dynamic_cast<const TOptionText*>(&o)) Out << "text " << t->Multi << t->ReadOnly << "\n";
    if (auto* c = dynamic_cast<const TOptionChoices*>(&o)) Out << "single " << c->Single << "\n";
    if (auto* f = dynamic_cast<const TOptionFileExists*>(&o)) Out << "file " << f->FileName << "\n";
    if (auto* s = dynamic_cast<const TOptionFileSuffixInProject*>(&o)) List("suffixes", s->Suffixes);
    if (auto* t = dynamic_cast<const TOptionBitfieldTest*>(&o))
      Out << "test " << t->AssociateId << " " << t->Lsb << " " << t->Msb << " " << t->MinValue << " " << t->MaxValue << "\n";
    if (auto* l = dynamic_cast<const TOptionBitfieldList*>(&o)) Out << "list " << l->AssociateId << "\n";
    if (auto* b = dynamic_cast<const TOptionBitfield*>(&o)) Out << "bits " << b->Lsb << " " << b->Msb << "\n";
    if (auto* c = dynamic_cast<const TOptionCmdOptions*>(&o)) Out << "cmd " << c->ToolIdRef << "\n";
    if (auto* g = dynamic_cast<const TOptionGroup*>(&o))
      Out << "cmd child " << (g->CmdOptions ? o.Children.IndexOf(g->CmdOptions) : -1) << "\n";
    Out << "children " << o.Children.Count() << "\n";
    for (const TOption* child : o.Children) Option(*child, &o);
  }
  void Macros(const TObjectList<TMacroDef>& macros) {
    for (const TMacroDef* m : macros) {
      Out << "macro " << m->Name << "\n";
      Script("value", m->Value.get());
    }
  }
  void Toolchain(const TToolChain& tc) {
    Tc = &tc;
    Out << tc.Name << "|" << tc.Abbrev << "|" << tc.DoilVersion << "|" << tc.BinDir << "|" << tc.IncDir << "|"
        << tc.LibDir << "|" << tc.ObjSuffix << "|" << tc.GlobalScripts << "|" << tc.Group << "|" << tc.Caption << "|"
        << tc.IncludeOnly << tc.HideDialog << tc.Merged << "|" << tc.Unusable << "\n";
    for (const TTool* t : tc.Tools->AllTools) {
      Out << "tool " << t->Id << "|" << t->SuffixSrc << "|" << t->SuffixDest << "|" << int(t->DependMethod) << "|"
          << t->StageName << "|" << t->SuffixReports << "|" << t->SubToolchain << "|" << (t->Toolchain == &tc) << "\n";
      Script("enable", t->EnableScript.get());
      for (const TToolAction* a : t->Actions) Out << "action " << a->ActionText << "\n";
      Macros(t->Macros);
    }
    Out << "own tools " << tc.Tools->OwnTools.Count() << "\n";
    Macros(tc.Tools->AllMacros);
    Out << "own macros " << tc.Tools->OwnMacros.Count() << "\n";
    for (const TFileFilter* f : tc.FileFilters->Filters) Out << "filter " << f->Filter << "|" << f->Caption << "\n";
    Out << "own filters " << tc.FileFilters->OwnFilters.Count() << "\n";
    for (const TGlobalTooltip* t : tc.GlobalTooltips->Items)
      Out << "tip " << t->Id << "|" << t->Text << "|" << (tc.GlobalTooltips->Find(t->Id) != nullptr) << "\n";
    List("includes", tc.Includes);
    for (const TToolReference& r : tc.ToolReferences) Out << "reference " << r.Id << "|" << r.Place << "\n";
    for (const TScriptSource& s : tc.GlobalScriptSources)
      Out << "global scripts " << s.Place.File << ":" << s.Place.Line << ":" << s.Place.Column << " " << s.Lines << "\n";
    Option(*tc.Options->OwnRoot, nullptr);
    Out << "visited";
    for (const TOption* o : tc.Options->VisitRoot->Children) Out << " " << tc.Options->OwnRoot->Children.IndexOf(const_cast<TOption*>(o));
    Out << "\n";
  }
};

std::string Dump(const TToolChain& tc) {
  TDump d;
  d.Toolchain(tc);
  return d.Out.str();
}

class DefinitionCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolchain::Finalize();
    toolchain::Initialize();
    SetScriptCacheEnabled(true);
  }
  void TearDown() override {
    SetScriptCacheEnabled(true);
    toolchain::Finalize();
  }
  // What a process that starts now finds for the definition: a toolchain of the project of that product.
  std::unique_ptr<TProject> OpenProduct(const std::string& product) {
    toolchain::Finalize();
    toolchain::Initialize();
    return TProject::Create(nullptr, product, "");
  }
  TempDir Dir;
};

// The definitions of the tests' products and of the sample product: each is read back from its kept file
// exactly as the reader made it, and the kept file is what the next process takes.
TEST_F(DefinitionCacheTest, AKeptDefinitionIsWhatTheReaderMade) {
  std::vector<fs::path> files;
  for (const char* root : {QUILL_TEST_DATA, QUILL_TEST_DATA "/../../examples/product/etc"})
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.path().extension() == ".tcc") files.push_back(entry.path());
  ASSERT_GT(files.size(), 10u);
  int kept = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    MessageRecorder boxes;
    const std::string path = file.string();
    const TFileStamp stamp = TFileStamp::OfPath(path);
    std::unique_ptr<TToolChain> read;
    try {
      read = TToolchainXmlParser().ReadToolchain(*LoadXmlDocument(path));
    } catch (const classlib::Exception&) {
      continue;  // a definition that cannot be read is never kept
    }
    const size_t readerBoxes = boxes.Boxes.size();
    fs::remove(CachedDefinitionFileName(path));
    EXPECT_EQ(ReadCachedDefinition(path, stamp), nullptr) << "nothing kept yet";
    WriteCachedDefinition(*read, path, stamp);
    ASSERT_TRUE(fs::is_regular_file(CachedDefinitionFileName(path)));
    std::unique_ptr<TToolChain> again = ReadCachedDefinition(path, stamp);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Dump(*again), Dump(*read));
    // what building the option index reports (an id given twice) is reported again
    EXPECT_EQ(boxes.Boxes.size(), 2 * readerBoxes);
    ++kept;
  }
  EXPECT_GT(kept, 10);
}

// A project opened in a new process takes the kept definitions; one whose file is no longer the one it was
// kept from (its text changed, touched, put back with its old time, or another file behind its link) is read
// again, and kept anew.
TEST_F(DefinitionCacheTest, ADefinitionThatIsNoLongerTheKeptFileIsReadAgain) {
  const std::string head = "<?xml version=\"1.0\"?>\n<tool_chain><name>";
  const std::string tail = "</name><obj_suffix>.o</obj_suffix>"
                           "<tool_definitions><tool id=\"CC\"><suffix_src value=\".c\"/><suffix_dest value=\".o\"/>"
                           "</tool></tool_definitions></tool_chain>\n";
  Dir.Write("first.tcc", head + "Old" + tail);
  Dir.Write("second.tcc", head + "New" + tail);
  fs::create_directories(Dir.File("product/etc"));
  const std::string definition = Dir.File("product/etc/t.tcc");
  const std::string kept = CachedDefinitionFileName(definition);
  auto name = [&] {
    auto project = OpenProduct(Dir.File("product"));
    return project->LoadedToolchains.Count() == 1 ? project->LoadedToolchains[0] : std::string("(none)");
  };
  auto keptText = [&] { return toolchain_test::ReadFile(kept); };
  auto put = [&](const std::string& name) {
    fs::remove(definition);
    std::ofstream(definition, std::ios::binary) << head << name << tail;
  };
  // A file system stamps changes by a clock that moves in ticks: only a change in a later tick than the
  // definition's last one can be told by its time of change alone.
  auto waitForTheNextTick = [&] {
    struct stat last {};
    ASSERT_EQ(::stat(definition.c_str(), &last), 0);
    EXPECT_TRUE(testwait::WaitUntil([&] {
      std::ofstream(Dir.File("tick"), std::ios::trunc) << "tick";
      struct stat now {};
      return ::stat(Dir.File("tick").c_str(), &now) == 0 &&
             (now.st_ctim.tv_sec != last.st_ctim.tv_sec || now.st_ctim.tv_nsec != last.st_ctim.tv_nsec);
    }));
  };
  struct TCase {
    const char* What;
    std::function<void()> Change;
    const char* Name;
  } cases[] = {
      {"the text changed", [&] { put("Changed"); }, "Changed"},
      {"touched", [&] { fs::last_write_time(definition, fs::last_write_time(definition) + std::chrono::seconds(5)); },
       "Changed"},
      {"another text of the same length, its time put back",
       [&] {
         waitForTheNextTick();
         const auto time = fs::last_write_time(definition);
         std::ofstream(definition, std::ios::binary | std::ios::trunc) << head << "Chang3d" << tail;
         fs::last_write_time(definition, time);
       },
       "Chang3d"},
      {"a link to a file", [&] { fs::remove(definition), fs::create_symlink(Dir.File("first.tcc"), definition); }, "Old"},
      {"the link switched to another file of the same time",
       [&] {
         fs::last_write_time(Dir.File("second.tcc"), fs::last_write_time(Dir.File("first.tcc")));
         fs::remove(definition), fs::create_symlink(Dir.File("second.tcc"), definition);
       },
       "New"},
  };
  put("First");
  EXPECT_EQ(name(), "First");
  ASSERT_TRUE(fs::is_regular_file(kept)) << "the definition is kept once read";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string before = keptText();
    c.Change();
    EXPECT_EQ(name(), c.Name);
    EXPECT_NE(keptText(), before) << "kept anew";
    const std::string now = keptText();
    EXPECT_EQ(name(), c.Name);
    EXPECT_EQ(keptText(), now) << "taken as kept";
  }
}

// A kept file that is not what this build writes is never trusted: the definition is read again.
TEST_F(DefinitionCacheTest, ADamagedOrForeignKeptFileIsNotTrusted) {
  const std::string product = QUILL_TEST_DATA "/toolchain/products/pair";
  const std::string definition = product + "/etc/alpha.tcc";
  const std::string kept = CachedDefinitionFileName(definition);
  const TFileStamp stamp = TFileStamp::OfPath(definition);
  std::unique_ptr<TToolChain> read = TToolchainXmlParser().ReadToolchain(*LoadXmlDocument(definition));
  WriteCachedDefinition(*read, definition, stamp);
  const std::string good = toolchain_test::ReadFile(kept);
  ASSERT_GT(good.size(), 60u);
  const size_t body = good.find('\n') + 1;
  std::string flipped = good;
  flipped[body + 40] ^= 0x20;
  std::string flippedInHead = good;
  flippedInHead[body - 3] = flippedInHead[body - 3] == '0' ? '1' : '0';
  std::string otherFormat = good;
  otherFormat.replace(good.find(" 1 "), 3, " 0 ");
  struct {
    const char* What;
    std::string Content;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"a byte of the body changed", flipped},
      {"the checksum changed", flippedInHead},
      {"another format", otherFormat},
      {"a compiled program's file", "Quillmark compiled scripts DOzi3.11-0000000000000000 00000000\n"},
      {"something longer", good + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(kept);
    std::ofstream(kept, std::ios::binary) << c.Content;
    EXPECT_EQ(ReadCachedDefinition(definition, stamp), nullptr);
  }
  // The same file, kept for another path, or for another stamp of the definition.
  fs::remove(kept);
  std::ofstream(kept, std::ios::binary) << good;
  ASSERT_NE(ReadCachedDefinition(definition, stamp), nullptr);
  TFileStamp other = stamp;
  other.ChangedNanoseconds ^= 1;
  EXPECT_EQ(ReadCachedDefinition(definition, other), nullptr);
  fs::copy_file(kept, CachedDefinitionFileName(product + "/etc/beta.tcc"), fs::copy_options::overwrite_existing);
  EXPECT_EQ(ReadCachedDefinition(product + "/etc/beta.tcc", TFileStamp::OfPath(product + "/etc/beta.tcc")), nullptr);
  // With the cache off nothing is read or kept.
  SetScriptCacheEnabled(false);
  EXPECT_EQ(ReadCachedDefinition(definition, stamp), nullptr);
}

}  // namespace
