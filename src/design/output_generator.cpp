/*
 * Lets a host drive an output generator that either writes output files through a file maker or
 * renders document pages for printing. Initialize has to come first, because it loads the board
 * and creates the settings that makers, renderers and forms are handed. RunGenerator then builds a
 * short-lived file maker, while GeneratePages builds a short-lived renderer that fills a page list
 * the generator keeps for lookup by index. File makers reach the generator through their own link,
 * but the renderer asks the client for the current one. Interface methods that do real work turn
 * exceptions into result codes, and inner code turns failing codes back into exceptions.
 */
#include "design/output_generator.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/client.h"
#include "rtl/host_api.h"
#include "rtl/message_dialogs.h"
#include "rtl/parameter_list.h"
#include "rtl/progress.h"
#include "rtl/workspace.h"

namespace design {

QL_DEFINE_CLASS(TOutputSettings, classlib::TObject)
QL_DEFINE_CLASS(TOutputPreferences, classlib::TObject)
QL_DEFINE_CLASS(TOutputFileMaker, classlib::TObject)
QL_DEFINE_CLASS(TGeneratedPage, classlib::TNonCountedInterfacedObject)
QL_DEFINE_CLASS(TDocumentToPrint, classlib::TObject)
QL_DEFINE_CLASS(TPageRenderer, classlib::TObject)
QL_DEFINE_CLASS(TOutputGenerator, classlib::TInterfacedObject)

using classlib::E_UNEXPECTED;
using classlib::S_OK;

std::string ShortText(std::string_view Text) { return TPcbString<255>::CutText(Text, 255); }

namespace {

// Runs the work; a raised failure becomes the unexpected-failure code.
template <class F>
HRESULT Guard(F&& f) noexcept {
  return classlib::SafeCall(std::forward<F>(f));
}

// Only negative codes count as failures, so other success codes besides S_OK pass through. It is
// the counterpart of Guard: a code from an inner call becomes an exception again and stops the
// steps that follow.
void Check(HRESULT hr) {
  if (hr < 0) classlib::OleCheck(hr);
}

int32_t ReadInt32(const uint8_t* P) {
  int32_t v;
  // Copying the bytes avoids a misaligned read, since the fields sit at plain byte offsets inside
  // a record. The value is taken in the machine's own byte order.
  std::memcpy(&v, P, 4);
  return v;
}

TPageMetafileFactory& MetafileFactory() {
  // A static inside the function is built on first use, so the factory can be installed even while
  // other globals are still being initialised.
  static TPageMetafileFactory factory;
  return factory;
}

// Page handles: numbers handed out in turn, never reused while the process runs.
std::map<uintptr_t, TGeneratedPage*>& PageTable() {
  // The table does not own the pages. Each page enters itself on construction and removes itself
  // on destruction, so an entry lasts exactly as long as its page.
  static std::map<uintptr_t, TGeneratedPage*> table;
  return table;
}
// It is raised before use, so the first page gets 1 and a lookup of handle 0 finds nothing.
uintptr_t gNextPageHandle = 0;

// Gives null both when the client has no current generator and when the current object does not
// support the interface, so callers need only one test.
IPtr<IOutputGenerator> CurrentGenerator() {
  IPtr<IInterface> current;
  rtl::ClientAPI_GetCurrentOutputGenerator(current);
  return current ? classlib::Supports<IOutputGenerator>(current) : nullptr;
}

}  // namespace

// ---- the generator link ----

TPcbBoard* TGeneratorLink::Board() const { return FGenerator ? FGenerator->Board.get() : nullptr; }
// As with the other link getters, a missing generator yields a neutral value, here 0, so settings
// and makers can be used without one.
int32_t TGeneratorLink::BoardHandle() const { return FGenerator ? FGenerator->BoardHandle : 0; }
std::string TGeneratorLink::DocumentPath() const { return FGenerator ? FGenerator->DocumentPath : ""; }
std::string TGeneratorLink::TargetFolder() const { return FGenerator ? FGenerator->TargetFolder : ""; }
std::string TGeneratorLink::PredefinedOutput() const { return FGenerator ? FGenerator->PredefinedOutput : ""; }
IPtr<rtl::IProject> TGeneratorLink::Project() const { return FGenerator ? FGenerator->Project : nullptr; }

// ---- settings ----

std::unique_ptr<TOutputSettings> TOutputSettings::Create(TOutputGenerator* G) {
  // Defaults are applied here after construction. Settings that come from SettingsFactory do not
  // pass through this method, so such a factory has to deliver them in a usable state.
  auto s = std::make_unique<TOutputSettings>(G);
  s->SetState_Default();
  return s;
}

void TOutputSettings::Export_ToParameterSet(classlib::TStrings& Strings) {
  Strings.Clear();
  std::string buffer;
  Export_ToParameters(buffer);
  // The exported text ends at its first NUL, or runs to the end if there is none. For example,
  // "Record=A" followed by two NULs is added as "Record=A", and the list holds that single line.
  Strings.Add(buffer.substr(0, buffer.find('\0')));
}

void TOutputSettings::Import_FromParameterSet(classlib::TStrings& Strings) {
  for (int i = 0; i < Strings.Count(); ++i) {
    std::string line = Strings.Get(i);
    rtl::TParameterList parameters;
    parameters.SetState_FromString(line);
    // Lines without a Record parameter are passed over silently. If several lines have one, they
    // are imported one after another in list order.
    if (parameters.GetState_ParameterByName("Record")) Import_FromParameters(line);
  }
}

void TOutputSettings::ShowError(const std::string& S) { Log_OutputerError(S); }
void TOutputSettings::ShowWarning(const std::string& S) { Log_OutputerWarning(S); }

void TOutputPropertiesForm::RunPreferencesForm() {
  WordBool result = 0;
  // The user's answer is dropped here; only a failure of the call gets out, as an exception.
  if (FGenerator) Check(FGenerator->RunPreferencesForm(result));
}

// ---- file maker ----

TOutputFileMaker::TOutputFileMaker(TOutputSettings* Settings)
    : TGeneratorLink(Settings ? Settings->OutputGenerator() : nullptr), OutputSettings(Settings) {
  // This is a copy taken at construction. MakeOutputFilenameFromName and PrepareOutputFolder build
  // on it, while MakeAddressForOutputFile and MakeOutputFilename ask the generator for its target
  // folder at every call, so a later SetOutputPath affects only those two.
  FFolderPath = TargetFolder();
}

void TOutputFileMaker::Generate() {
  // The base class has no output of its own: a maker must either override this method or have
  // OnGenerate set. Inside RunGenerator the exception becomes a failure code.
  if (!OnGenerate) throw classlib::Exception("Abstract Error");
  OnGenerate(*this);
}

std::string TOutputFileMaker::MakeAddressForOutputFile(const std::string& Prefix, const std::string& Extension,
                                                       const std::string&) {
  std::string drive, dir, unusedName;
  // The added separator makes the last part of the target count as a folder; without it, that part
  // would be split off as a file name.
  rtl::VFS_ProcessPath(rtl::VFS_AddPathSeparator(TargetFolder()), drive, dir, unusedName);
  TPcbBoard* board = Board();
  std::string name = Prefix + rtl::ExtractFileNameFromPath(board ? board->BoardText.Get() : "");
  // Limits name, dot and extension together to 50 characters. With "txt" the name may take 49 - 3
  // = 46, and 46 + 1 + 3 = 50. The prefix counts towards the name, and an extension of 49 or more
  // leaves the name empty. The dot is added below, so Extension is expected without one.
  int64_t keep = 49 - static_cast<int64_t>(Extension.size());
  name = keep <= 0 ? "" : TPcbString<255>::CutText(name, static_cast<int>(std::min<int64_t>(keep, INT32_MAX)));
  return rtl::VFS_MakePath(drive, dir, name + "." + Extension);
}

std::string TOutputFileMaker::MakeOutputFilenameFromName(const std::string& Name) {
  // Any folder given in Name is dropped, so the result lies directly in the maker's folder.
  return rtl::VFS_AddPathSeparator(FFolderPath) + rtl::ExtractFileNameFromPath(Name);
}

std::string TOutputFileMaker::MakeOutputFilenameFromExtension(const std::string& Extension) {
  return MakeOutputFilename(DocumentPath(), Extension);
}

std::string TOutputFileMaker::MakeOutputFilename(const std::string& Name, const std::string& Extension) {
  std::string ext = Extension;
  // Both "txt" and ".txt" end up as ".txt". A text that already holds a dot anywhere is passed on
  // as it is, and an empty one stays empty.
  if (!ext.empty() && ext.find('.') == std::string::npos) ext = "." + ext;
  // An empty name falls back to the document's own, so its output is named after the document.
  std::string file = rtl::ExtractFileNameFromPath(Name.empty() ? DocumentPath() : Name);
  return rtl::VFS_AddPathSeparator(TargetFolder()) + rtl::VFS_ChangeFileExt(file, ext);
}

bool TOutputFileMaker::PrepareSubFolder(const std::string& Base, const std::string& Sub, std::string& Folder) {
  std::string drive, dir, name;
  rtl::VFS_ProcessPath(rtl::VFS_AddPathSeparator(Base), drive, dir, name);
  std::string path = rtl::VFS_MakePath(drive, dir, Sub);
  // A folder that already exists counts as success. Folder is written only after this test, so on
  // false the caller's value is unchanged.
  if (!rtl::VFS_DirectoryExists(path) && !rtl::VFS_CreateDir(path)) return false;
  Folder = path;
  return true;
}

bool TOutputFileMaker::PrepareOutputFolder(const std::string& Sub, std::string& Folder) {
  return PrepareSubFolder(FFolderPath, Sub, Folder);
}

void TOutputFileMaker::Notify_BeginGeneratingOutputFile(const std::string& F) {
  // This calls the generator's Notify directly, so a failing callback raises here and ends the
  // generation. The free function of the same name goes through the client's current generator
  // instead.
  if (FGenerator) FGenerator->Notify(cNotifyBeginOutputFile, F);
}
void TOutputFileMaker::Notify_FinishGeneratingOutputFile(const std::string& F) {
  if (FGenerator) FGenerator->Notify(cNotifyFinishOutputFile, F);
}
void TOutputFileMaker::AllowGenerateCancel() {
  if (FGenerator) FGenerator->AllowGenerateCancel();
}
// Without a generator the answer is false, so a maker's loop that polls this runs to its end.
bool TOutputFileMaker::CheckGenerateCancelled() { return FGenerator && FGenerator->CheckGenerateCancelled(); }
std::string TOutputFileMaker::ExplicitTargetFileName() const {
  return FGenerator ? FGenerator->ExplicitTargetFileName : "";
}
bool TOutputFileMaker::OpenOutputs() const { return FGenerator && FGenerator->OpenOutputs; }
bool TOutputFileMaker::AddToProject() const { return FGenerator && FGenerator->AddToProject; }
void TOutputFileMaker::ShowError(const std::string& S) { Log_OutputerError(S); }

// ---- pages ----

void SetPageMetafileFactory(TPageMetafileFactory Factory) { MetafileFactory() = std::move(Factory); }

// The page may end up without a metafile, when no factory is installed or there is no renderer, so
// later code has to test FMetafile. The size comes from the renderer's input values, which must
// therefore be filled in before any page is made.
TGeneratedPage::TGeneratedPage(TPageRenderer* Renderer) : PageRenderer(Renderer) {
  if (MetafileFactory() && Renderer)
    FMetafile = MetafileFactory()(Renderer->MetafileWidth(), Renderer->MetafileHeight(), Renderer->SizeSet());
  FHandle = ++gNextPageHandle;
  // The table stores this very address, so a page must stay where it was built. The page list
  // holds pages by unique_ptr, which keeps them in place while the list grows.
  PageTable()[FHandle] = this;
}

TGeneratedPage::~TGeneratedPage() {
  ClosePage();
  PageTable().erase(FHandle);
}

void TGeneratedPage::ClosePage() {
  // Run closes the pages and the destructor calls this again, so the second call has to do
  // nothing. Open is cleared before the metafile is closed.
  if (!Open) return;
  Open = false;
  if (FMetafile) FMetafile->Close();
}

// The handle of a destroyed page gives null rather than a stale pointer, and since numbers are not
// reused it cannot hit a newer page either.
TGeneratedPage* TGeneratedPage::FromHandle(uintptr_t Handle) {
  auto it = PageTable().find(Handle);
  return it == PageTable().end() ? nullptr : it->second;
}

// The comma expression first copies the field into R and then returns S_OK. The short getters and
// setters of the generator below use the same form.
HRESULT TGeneratedPage::GetDocumentData(std::array<uint8_t, 48>& R) { return R = DocumentData, S_OK; }
HRESULT TGeneratedPage::GetUniqueKey(std::string& R) { return R = UniqueKey, S_OK; }
HRESULT TGeneratedPage::GetTileRectangle(std::array<int32_t, 4>& R) { return R = TileRectangle, S_OK; }
HRESULT TGeneratedPage::GetInputValues(std::array<uint8_t, 62>& R) { return R = InputValues, S_OK; }
HRESULT TGeneratedPage::GetWindowWidth(int32_t& R) { return R = WindowWidth, S_OK; }
HRESULT TGeneratedPage::GetWindowHeight(int32_t& R) { return R = WindowHeight, S_OK; }
HRESULT TGeneratedPage::GetViewPort(std::array<int32_t, 4>& R) { return R = ViewPort, S_OK; }
HRESULT TGeneratedPage::GetBoardOffSet(std::array<int32_t, 2>& R) { return R = BoardOffSet, S_OK; }

TDocumentToPrint::TDocumentToPrint(IPtr<rtl::IDocument> D) : Document(std::move(D)) {
  // Starting from true means that a null document, or a call that leaves the flag alone, counts as
  // loaded. The early return is also what guarantees that Document is not null in the lines below
  // it.
  bool loaded = true;
  if (Document) Document->DM_DocumentIsLoaded(loaded);
  if (loaded) return;
  BackgroundLoaded = true;
  std::string file;
  Document->DM_FileName(file);
  rtl::SetHostStatusBarState(1, "Background Loading " + file);
  bool ok = false;
  Document->DM_LoadDocument(ok);
  rtl::SetHostStatusBarState(0, "");
}

// ---- renderer ----

int32_t TPageRenderer::TDocumentLayout::Columns() const { return ReadInt32(Record.data() + 24); }
int32_t TPageRenderer::TDocumentLayout::Rows() const { return ReadInt32(Record.data() + 28); }
void TPageRenderer::TDocumentLayout::SetColumnsRows(int32_t C, int32_t R) {
  std::memcpy(Record.data() + 24, &C, 4);
  std::memcpy(Record.data() + 28, &R, 4);
}

TPageRenderer::TPageRenderer(TOutputSettings* Settings, std::string DocumentPath, const TPrintBlocks& Blocks,
                             TPageList* Pages)
    : Pages(Pages), OutputSettings(Settings), FDocumentPath(std::move(DocumentPath)) {
  // The block is copied, so later changes by the caller do not reach the renderer. When given, it
  // must hold at least as many bytes as InputValues; a null block leaves the member as
  // initialised.
  if (Blocks.InputValues) std::memcpy(InputValues.data(), Blocks.InputValues, InputValues.size());
}

TPageRenderer::TDocumentLayout& TPageRenderer::DocumentLayout(int32_t Index) {
  // A bad index raises here, unlike in GetDMDocumentByIndex, which answers null. The returned
  // reference holds only until the next PreProcessJob, which fills Layout anew.
  if (Index < 0 || Index >= DocumentCount())
    throw classlib::ERangeError("Document index out of range (" + std::to_string(Index) + ")");
  return Layout[static_cast<size_t>(Index)];
}

int32_t TPageRenderer::MetafileWidth() const { return ReadInt32(InputValues.data() + 8); }
int32_t TPageRenderer::MetafileHeight() const { return ReadInt32(InputValues.data() + 12); }

IPtr<IOutputGenerator> TPageRenderer::OutputGenerator() const { return CurrentGenerator(); }

IPtr<rtl::IProject> TPageRenderer::Project() const {
  IPtr<rtl::IProject> p;
  // With no current generator the project is null. LoadRequiredDocuments then finds nothing and
  // PreProcessJob ends the job before any page is made.
  if (IPtr<IOutputGenerator> g = OutputGenerator()) g->GetProject(p);
  return p;
}

int32_t TPageRenderer::GetTotalPageCount() const {
  int32_t total = 0;
  // Two documents of 2 by 3 and 1 by 1 tiles with a PageSetCount of 2 give 12 + 2 = 14 pages.
  for (const TDocumentLayout& d : Layout) total += d.Rows() * d.Columns() * PageSetCount;
  return total;
}

void TPageRenderer::Run() {
  rtl::BeginProgress("", 0);
  try {
    if (PreProcessJob()) {
      // The total is taken once, after PreProcessJob, which is where a script may set the layout.
      // The loops below read the layout live, so a hook that changes it later would put the page
      // numbers out of step with this total.
      const int32_t total = GetTotalPageCount();
      int32_t number = 1;
      for (int32_t d = 0; d < static_cast<int32_t>(Layout.size()); ++d) {
        PreProcessDocument(d);
        for (int32_t s = 0; s < PageSetCount; ++s) {
          PreProcessPageSet(s);
          // Rows run from the highest index down and columns upwards. With 2 rows and 3 columns
          // the (column, row) order is (0,1), (1,1), (2,1), (0,0), (1,0), (2,0), numbered 1 to 6
          // when they are the first pages.
          for (int32_t row = Layout[d].Rows() - 1; row >= 0; --row) {
            for (int32_t column = 0; column < Layout[d].Columns(); ++column) {
              // The page joins the list before it is rendered. If a hook raises, the unfinished
              // page therefore stays in the list, and its destructor closes it.
              Pages->push_back(std::make_unique<TGeneratedPage>(this));
              TGeneratedPage* page = Pages->back().get();
              PreProcessPage(column, row);
              RenderPage(page, column, row, d, s, number, total);
              PostProcessPage(column, row);
              // Copied after rendering, so whatever the hooks changed in the layout record or the
              // input values for this page is kept with it.
              page->DocumentData = Layout[d].Record;
              page->InputValues = InputValues;
              ++number;
            }
          }
          PostProcessPageSet(s);
        }
        PostProcessDocument(d);
      }
      // Pages stay open until all documents are rendered, and are closed before PostProcessJob,
      // which lets go of the documents.
      for (auto& page : *Pages) page->ClosePage();
      PostProcessJob();
    }
  } catch (...) {
    // Progress has to end on the failing path too; the exception then goes on to the caller
    // unchanged.
    rtl::EndProgress();
    throw;
  }
  rtl::EndProgress();
}

bool TPageRenderer::PreProcessJob() {
  std::string kind = ReturnDocumentKind();
  // An empty kind means there is nothing to print. Run then skips the whole job, including
  // PostProcessJob, without reporting an error.
  if (kind.empty()) return false;
  Documents.clear();
  LoadRequiredDocuments(kind);
  PageSetCount = 1;
  // Layout gets one fresh entry per document, and both lists share the same index. An override
  // that sets columns and rows must do so after calling this method, or its values are overwritten
  // here.
  Layout.assign(Documents.size(), TDocumentLayout{});
  return !Documents.empty();
}

bool TPageRenderer::PostProcessJob() {
  Documents.clear();
  return true;
}

bool TPageRenderer::PreProcessDocument(int32_t Index) {
  if (IPtr<IOutputGenerator> g = OutputGenerator()) {
    std::string path = GetDocumentByIndex(Index);
    // The path is set before the notification, so a callback that asks the generator for its
    // document path already sees the new one. The stored path goes through ShortText, while the
    // notification carries the full path.
    Check(g->SetDocumentPath(path));
    Check(g->Notify_BeginPrintingDocument(path));
  }
  return true;
}

bool TPageRenderer::PostProcessDocument(int32_t Index) {
  if (IPtr<IOutputGenerator> g = OutputGenerator()) Check(g->Notify_FinishPrintingDocument(GetDocumentByIndex(Index)));
  return true;
}

void TPageRenderer::RenderPage(TGeneratedPage* Page, int32_t Column, int32_t Row, int32_t DocumentIndex,
                               int32_t PageSetIndex, int32_t PageNumber, int32_t TotalPages) {
  if (OnRenderPage) OnRenderPage(Page, Column, Row, DocumentIndex, PageSetIndex, PageNumber, TotalPages);
}

std::string TPageRenderer::ReturnDocumentKind() { return OnReturnDocumentKind ? OnReturnDocumentKind() : ""; }

std::string TPageRenderer::ReturnDocumentSortKey(TDocumentToPrint* Document) {
  std::string name;
  if (Document && Document->Document) Document->Document->DM_FileName(name);
  return name;
}

// Fills Documents in sort-key order from the enabled document families of the project. Without a
// project the list stays empty.
void TPageRenderer::LoadRequiredDocuments(const std::string& Kind) {
  IPtr<rtl::IProject> project = Project();
  if (!project) return;
  using TCount = HRESULT (rtl::IProject::*)(int32_t&);
  using TItem = HRESULT (rtl::IProject::*)(int32_t, IPtr<rtl::IDocument>&);
  // Each row pairs a switch with the count and item methods of one family, so a single loop serves
  // all three.
  const struct {
    bool On;
    TCount Count;
    TItem Item;
  } families[] = {
      {IncludeLogical, &rtl::IProject::DM_LogicalDocumentCount, &rtl::IProject::DM_LogicalDocuments},
      {IncludePhysical, &rtl::IProject::DM_PhysicalDocumentCount, &rtl::IProject::DM_PhysicalDocuments},
      {IncludeGenerated, &rtl::IProject::DM_GeneratedDocumentCount, &rtl::IProject::DM_GeneratedDocuments},
  };
  for (const auto& f : families) {
    if (!f.On) continue;
    int32_t count = 0;
    ((*project).*f.Count)(count);
    for (int32_t i = 0; i < count; ++i) {
      IPtr<rtl::IDocument> doc;
      ((*project).*f.Item)(i, doc);
      if (!doc) continue;
      std::string kind, path;
      doc->DM_DocumentKind(kind);
      doc->DM_FullPath(path);
      // Both filters come before TDocumentToPrint is built, because its constructor loads a
      // document that is not loaded yet. Testing later would load documents that are not going to
      // be printed.
      if (!classlib::SameText(kind, Kind)) continue;
      if (CurrentDocumentOnly && !classlib::SameText(path, FDocumentPath)) continue;
      auto item = std::make_unique<TDocumentToPrint>(doc);
      std::string key = ReturnDocumentSortKey(item.get());
      // The search compares without regard to case and gives the place after any equal keys, so
      // documents with equal keys keep the order in which they were found. Keys arriving as "B",
      // "a", "A" end up as "a", "A", "B".
      auto at = std::upper_bound(Documents.begin(), Documents.end(), key, [](const std::string& k, const auto& e) {
        return classlib::CompareText(k, e.first) < 0;
      });
      Documents.insert(at, {key, std::move(item)});
    }
  }
}

// An index out of range gives an empty path, and so does any index after PostProcessJob has
// cleared the documents.
std::string TPageRenderer::GetDocumentByIndex(int32_t Index) const {
  std::string path;
  if (IPtr<rtl::IDocument> d = GetDMDocumentByIndex(Index)) d->DM_FullPath(path);
  return path;
}

IPtr<rtl::IDocument> TPageRenderer::GetDMDocumentByIndex(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(Documents.size())) return nullptr;
  return Documents[Index].second->Document;
}

void TPageRenderer::ShowError(const std::string& S) { Log_OutputerError(S); }

// ---- generator ----

TOutputGenerator::~TOutputGenerator() {
  // The current-generator slot is emptied first, so nothing that runs during the teardown can find
  // this half-destroyed object through it. Settings and preferences, which were built with a
  // pointer to this generator, go next, while its board still exists.
  rtl::ClientAPI_SetCurrentOutputGenerator(nullptr);
  OutputSettings.reset();
  OutputPreferences.reset();
  UnloadAndFreePCB();
  RenderedPages.clear();
}

std::unique_ptr<TOutputFileMaker> TOutputGenerator::MakeFileMaker() {
  // A factory wins over a script handler. With neither, the result is null and RunGenerator
  // succeeds with a false Result.
  if (FileMakerFactory) return FileMakerFactory(OutputSettings.get());
  if (!OnGenerate) return nullptr;
  auto maker = std::make_unique<TOutputFileMaker>(OutputSettings.get());
  // Inside the lambda OnGenerate is the generator's handler, not the maker's. The captured pointer
  // holds because RunGenerator destroys the maker before it returns.
  maker->OnGenerate = [this](TOutputFileMaker& M) { OnGenerate(&M); };
  return maker;
}

namespace {
// The renderer of a script descendant: the base renderer, whose job, once the documents are laid out, lets
// the script set the layout.
class TScriptPageRenderer : public TPageRenderer {
 public:
  using TPageRenderer::TPageRenderer;
  // Runs after the base class has sized the layout list, so the script can write to its entries.
  // It is not called when no document was found.
  std::function<void()> OnSetup;
  bool PreProcessJob() override {
    if (!TPageRenderer::PreProcessJob()) return false;
    if (OnSetup) OnSetup();
    return true;
  }
};
}  // namespace

std::unique_ptr<TPageRenderer> TOutputGenerator::MakePageRenderer(const TPrintBlocks& Blocks, TPageList* Pages) {
  if (PageRendererFactory) return PageRendererFactory(OutputSettings.get(), DocumentPath, Blocks, Pages);
  // Either handler is enough to get a renderer, but without OnReturnDocumentKind the base class
  // reports an empty kind and Run makes no pages.
  if (!OnRenderPage && !OnReturnDocumentKind) return nullptr;
  auto r = std::make_unique<TScriptPageRenderer>(OutputSettings.get(), DocumentPath, Blocks, Pages);
  // The handlers are stored inside the renderer itself, so this plain pointer cannot outlive the
  // object it points to.
  TPageRenderer* self = r.get();
  if (OnReturnDocumentKind) r->OnReturnDocumentKind = [this, self] { return OnReturnDocumentKind(self); };
  if (OnRenderPage)
    r->OnRenderPage = [this, self](TGeneratedPage* P, int32_t C, int32_t R, int32_t D, int32_t S, int32_t N,
                                   int32_t T) { OnRenderPage(self, P, C, R, D, S, N, T); };
  if (OnSetupPageParameters) r->OnSetup = [this, self] { OnSetupPageParameters(self); };
  return r;
}

HRESULT TOutputGenerator::RunGenerator(WordBool& Result) {
  // Set outside the guarded part, so the caller reads a definite false even when the work raises
  // and only a failure code comes back. The other guarded methods with a result do the same.
  Result = 0;
  return Guard([&] {
    std::unique_ptr<TOutputFileMaker> maker = MakeFileMaker();
    if (!maker) return;
    // The medium type has to be in place before Generate, which may depend on it.
    maker->OutputMediumType = TPcbString<255>::CutText(GetOutputMediumType(), 255);
    maker->Generate();
    Result = maker->GetOutputStatus() ? cWordTrue : 0;
  });
}

HRESULT TOutputGenerator::RunPropertiesForm(WordBool& Result) {
  Result = 0;
  return Guard([&] {
    if (!PropertiesFormFactory) return;
    std::unique_ptr<TOutputPropertiesForm> form = PropertiesFormFactory(OutputSettings.get());
    OutputPropertiesForm = form.get();
    // Resets the published form pointer on every way out, exceptions included. It is declared
    // after the form and so destroyed before it, which means the pointer is already null when the
    // form goes away.
    struct TClear {
      TOutputDialog*& F;
      ~TClear() { F = nullptr; }
    } clear{OutputPropertiesForm};
    if (!form || !form->PreProcess()) return;
    form->SetState_Controls();
    bool ok = form->ShowModal() == mrOk;
    Result = ok ? cWordTrue : 0;
    // When PostProcess declines, the controls are not read back into the settings, yet Result
    // still reports that the user confirmed.
    if (ok && form->PostProcess()) form->GetState_Controls();
  });
}

HRESULT TOutputGenerator::RunPreferencesForm(WordBool& Result) {
  Result = 0;
  return Guard([&] {
    if (!PreferencesFormFactory) return;
    std::unique_ptr<TOutputPreferencesForm> form = PreferencesFormFactory(OutputPreferences.get());
    OutputPreferencesForm = form.get();
    struct TClear {
      TOutputDialog*& F;
      ~TClear() { F = nullptr; }
    } clear{OutputPreferencesForm};
    // Unlike the properties form, this one has no step before or after that can refuse, so
    // confirming is enough to read the controls back.
    if (!form) return;
    form->SetState_Controls();
    bool ok = form->ShowModal() == mrOk;
    Result = ok ? cWordTrue : 0;
    if (ok) form->GetState_Controls();
  });
}

HRESULT TOutputGenerator::RunWizard(int32_t StartX, int32_t StartY, int32_t& Result) {
  Result = 1;
  return Guard([&] {
    if (!WizardFactory) throw classlib::Exception("No wizard");
    std::unique_ptr<TOutputWizard> wizard = WizardFactory(OutputSettings.get(), StartX, StartY);
    if (!wizard) throw classlib::Exception("No wizard");
    wizard->SetState_Controls();
    wizard->SetCaption(Name + " Output [" + classlib::ExtractFileName(DocumentPath) + "]");
    int32_t modal = wizard->ShowModal();
    // Result is 0 for mrOk and 2 for mrNo, and both read the controls back. Any other answer keeps
    // the initial 1 and leaves the settings as they were, as does a failure before this point.
    if (modal == mrOk || modal == mrNo) {
      Result = modal == mrOk ? 0 : 2;
      wizard->GetState_Controls();
    }
  });
}

classlib::TStringList& TOutputGenerator::Parameters() {
  // Turns a call outside an open transfer into an exception, which the guarded callers report as a
  // failure code.
  if (!ParameterSet) throw classlib::Exception("No parameter transfer is open");
  return *ParameterSet;
}

// Opens a transfer: the settings are exported into a list that the host can read, clear and refill
// through the calls below. The settings themselves change only in ParameterTransferEnd, so a
// transfer left without an end has no effect on them.
HRESULT TOutputGenerator::ParameterTransferBegin() {
  return Guard([&] {
    // A second begin replaces the first transfer's list.
    ParameterSet = std::make_unique<classlib::TStringList>();
    Export_ToParameterSet(*ParameterSet);
  });
}

HRESULT TOutputGenerator::GetParameterCount(int32_t& Count) {
  Count = 0;
  return Guard([&] { Count = Parameters().Count(); });
}

HRESULT TOutputGenerator::GetParameterValue(int32_t Index, std::string& Value) {
  Value.clear();
  return Guard([&] {
    classlib::TStringList& p = Parameters();
    if (Index < 0 || Index >= p.Count()) throw classlib::Exception("List index out of bounds");
    Value = p.Get(Index);
  });
}

HRESULT TOutputGenerator::AddParameter(const std::string& Value) {
  return Guard([&] { Parameters().Add(Value); });
}

HRESULT TOutputGenerator::ClearParameters() {
  return Guard([&] { Parameters().Clear(); });
}

HRESULT TOutputGenerator::ParameterTransferEnd() {
  return Guard([&] {
    Import_FromParameterSet(Parameters());
    // If the import raises, this line is not reached and the transfer stays open with its list
    // intact.
    ParameterSet.reset();
  });
}

HRESULT TOutputGenerator::GetName(std::string& Result) { return Result = Name, S_OK; }

HRESULT TOutputGenerator::Initialize(TOutputNotifyCallback Callback, int32_t Handle, rtl::IProject* AProject,
                                     const std::string& APredefinedOutput, const std::string& ADocumentPath) {
  return Guard([&] {
    // Needed here because CreateAndLoadPCB looks up the board handle before it does its own
    // binding.
    BindPcbApi();
    NotifyCallback = Callback;
    Project = AProject;
    DocumentPath = ShortText(ADocumentPath);
    PredefinedOutput = ShortText(APredefinedOutput);
    CallBackHandle = Handle;
    // CreateAndLoadPCB reports by code, so Check is what stops the initialisation when it fails.
    // The board comes before the settings because the factories below receive this generator and
    // may read its board.
    Check(CreateAndLoadPCB());
    OutputSettings = SettingsFactory ? SettingsFactory(this) : nullptr;
    // A factory that returns null is treated like no factory, so OutputSettings is set after a
    // successful Initialize; the preferences follow the same rule.
    if (!OutputSettings) OutputSettings = TOutputSettings::Create(this);
    OutputPreferences = PreferencesFactory ? PreferencesFactory(this) : nullptr;
    if (!OutputPreferences) {
      OutputPreferences = std::make_unique<TOutputPreferences>(this);
      OutputPreferences->SetState_Default();
    }
    OutputSettings->InitializeFromDefaultOutput();
  });
}

HRESULT TOutputGenerator::SetCancelCallbacks(TCancelEnableCallback Enable, TCancelQueryCallback Query) {
  CancelEnableCallback = Enable;
  CancelQueryCallback = Query;
  return S_OK;
}

HRESULT TOutputGenerator::SetOutputPath(const std::string& Path) {
  return Guard([&] {
    TargetFolder = ShortText(Path);
    // A folder that does not exist is not created; the document's own folder takes its place. With
    // the document C:\Work\Main.doc the target becomes C:\Work\. The caller gets a success code
    // either way.
    if (!rtl::VFS_DirectoryExists(TargetFolder)) {
      std::string drive, dir, name;
      rtl::VFS_ProcessPath(DocumentPath, drive, dir, name);
      TargetFolder = rtl::VFS_AddPathSeparator(drive + dir);
    }
  });
}

HRESULT TOutputGenerator::SetOutputMediumType(const std::string& Value) { return fOutputMediumType = Value, S_OK; }

HRESULT TOutputGenerator::GeneratePages(const TPrintBlocks& Blocks, int32_t& PageCount) {
  PageCount = 0;
  return Guard([&] {
    std::unique_ptr<TPageRenderer> r = MakePageRenderer(Blocks, &RenderedPages);
    if (!r) return;
    // Destroys the pages of the previous run, which ends their handles. It happens only once there
    // is a renderer: without one, PageCount is 0 but the earlier pages remain.
    RenderedPages.clear();
    r->Run();
    PageCount = static_cast<int32_t>(RenderedPages.size());
  });
}

HRESULT TOutputGenerator::GetPageHandle(int32_t Index, uintptr_t& Handle) {
  Handle = 0;
  // A bad index still returns S_OK, so the caller has to test for handle 0.
  if (Index >= 0 && Index < static_cast<int32_t>(RenderedPages.size())) Handle = RenderedPages[Index]->MetafileHandle();
  return S_OK;
}

HRESULT TOutputGenerator::SetPageOptionsToDefault(void* Options) {
  return Guard([&] {
    // Builds a throwaway renderer on zeroed input values and a local page list, just to ask it for
    // its defaults. RenderedPages is not touched.
    std::array<uint8_t, 62> input{};
    TPrintBlocks scratch{input.data(), nullptr, nullptr, nullptr};
    TPageList pages;
    std::unique_ptr<TPageRenderer> r = MakePageRenderer(scratch, &pages);
    if (r) r->GetPageDefaults(Options);
  });
}

HRESULT TOutputGenerator::Notify_BeginGeneratingOutputFile(const std::string& F) {
  // The guard turns an exception from a failing callback back into a code, as callers through the
  // interface expect.
  return Guard([&] { Notify(cNotifyBeginOutputFile, F); });
}
HRESULT TOutputGenerator::Notify_FinishGeneratingOutputFile(const std::string& F) {
  return Guard([&] { Notify(cNotifyFinishOutputFile, F); });
}
HRESULT TOutputGenerator::Notify_BeginPrintingDocument(const std::string& D) {
  return Guard([&] { Notify(cNotifyBeginPrinting, D); });
}
HRESULT TOutputGenerator::Notify_FinishPrintingDocument(const std::string& D) {
  return Guard([&] { Notify(cNotifyFinishPrinting, D); });
}

HRESULT TOutputGenerator::GetDocumentPath(std::string& R) { return R = DocumentPath, S_OK; }
HRESULT TOutputGenerator::SetDocumentPath(const std::string& V) { return DocumentPath = ShortText(V), S_OK; }
HRESULT TOutputGenerator::GetProject(IPtr<rtl::IProject>& R) { return R = Project, S_OK; }
// The board is lent, not handed over: the pointer is dead once the board is reloaded or unloaded,
// or the generator is destroyed.
HRESULT TOutputGenerator::GetBoard(TPcbBoard*& R) { return R = Board.get(), S_OK; }
HRESULT TOutputGenerator::GetOutputSettings(TOutputSettings*& R) { return R = OutputSettings.get(), S_OK; }

HRESULT TOutputGenerator::CreateAndLoadPCB() {
  return Guard([&] {
    UnloadAndFreePCB();
    // A longer path is not looked up cut short: it names no board the editor holds.
    if (DocumentPath.size() <= 255) {
      TPcbString<255> name;
      name.Set(DocumentPath);
      BoardHandle = PcbApi_GetBoardHandleFromFullFileName(&name);
    }
    BindPcbApi();
    // The object is made even when the lookup gave handle 0, so a successful load leaves Board
    // non-null.
    Board = std::make_unique<TPcbBoard>(BoardHandle);
    Board->Transfer(1);
  });
}

HRESULT TOutputGenerator::GetBoardHandle(int32_t& R) { return R = BoardHandle, S_OK; }

HRESULT TOutputGenerator::GetPageInterface(int32_t Index, IPtr<IGeneratedPage>& Result) {
  Result = nullptr;
  // Pages are not reference counted, so holding this interface does not keep the page alive. The
  // next GeneratePages that clears the list destroys it.
  if (Index >= 0 && Index < static_cast<int32_t>(RenderedPages.size())) Result = RenderedPages[Index].get();
  return S_OK;
}

HRESULT TOutputGenerator::GetExplicitTargetFileName(std::string& R) { return R = ExplicitTargetFileName, S_OK; }
HRESULT TOutputGenerator::SetExplicitTargetFileName(const std::string& V) { return ExplicitTargetFileName = V, S_OK; }
HRESULT TOutputGenerator::GetOpenOutputs(WordBool& R) { return R = OpenOutputs ? cWordTrue : 0, S_OK; }
// Any non-zero value counts as true, and the getter answers with cWordTrue whatever value was
// passed in.
HRESULT TOutputGenerator::SetOpenOutputs(WordBool V) { return OpenOutputs = V != 0, S_OK; }
HRESULT TOutputGenerator::GetAddToProject(WordBool& R) { return R = AddToProject ? cWordTrue : 0, S_OK; }
HRESULT TOutputGenerator::SetAddToProject(WordBool V) { return AddToProject = V != 0, S_OK; }

void TOutputGenerator::UnloadAndFreePCB() {
  Board.reset();
  BoardHandle = 0;
}

void TOutputGenerator::Notify(int32_t Code, const std::string& Data) {
  // A failing callback raises, which lets the host stop the work from a notification. The text
  // pointer is good only for the length of the call.
  if (NotifyCallback) Check(NotifyCallback(CallBackHandle, Code, Data.c_str()));
}

void TOutputGenerator::Export_ToParameterSet(classlib::TStrings& Strings) {
  if (OutputSettings) OutputSettings->Export_ToParameterSet(Strings);
}

void TOutputGenerator::Import_FromParameterSet(classlib::TStrings& Strings) {
  if (OutputSettings) OutputSettings->Import_FromParameterSet(Strings);
}

void TOutputGenerator::AllowGenerateCancel() {
  if (CancelEnableCallback) Check(CancelEnableCallback());
}

bool TOutputGenerator::CheckGenerateCancelled() {
  // Without a query callback the answer stays false, so the work cannot be cancelled.
  bool cancelled = false;
  if (CancelQueryCallback) Check(CancelQueryCallback(cancelled));
  return cancelled;
}

// ---- routines ----

namespace {
void LogOutputer(const std::string& Text, bool Error) {
  IPtr<rtl::IReleaseManager> release = rtl::GetReleaseManager();
  bool running = false;
  if (release) release->IsReleaseRunning(running);
  // During a release the text goes to the release log instead of a dialog, and the difference
  // between error and warning is lost there.
  if (running) release->Log_OutputerMessage(Text);
  else if (Error) rtl::ShowError(Text);
  else rtl::ShowWarning(Text);
}
}  // namespace

void Notify_BeginGeneratingOutputFile(const std::string& FileName) {
  // For callers that hold no generator: it uses the client's current one and does nothing if there
  // is none.
  if (IPtr<IOutputGenerator> g = CurrentGenerator()) Check(g->Notify_BeginGeneratingOutputFile(FileName));
}
void Notify_FinishGeneratingOutputFile(const std::string& FileName) {
  if (IPtr<IOutputGenerator> g = CurrentGenerator()) Check(g->Notify_FinishGeneratingOutputFile(FileName));
}
void SetStatus1(const std::string& Text) { rtl::SetHostStatusBarState(0, Text); }
void SetStatus2(const std::string& Text) { rtl::SetHostStatusBarState(1, Text); }
void Log_OutputerError(const std::string& Text) { LogOutputer(Text, true); }
void Log_OutputerWarning(const std::string& Text) { LogOutputer(Text, false); }

std::string GetSchUniqueKey(rtl::IDocument* Document) {
  if (!Document) return "";
  std::string path;
  Document->DM_FullPath(path);
  bool physical = false;
  Document->DM_IsPhysicalDocument(physical);
  if (physical) {
    std::string instance;
    Document->DM_PhysicalInstancePath(instance);
    // A physical document adds its instance path, so two instances of the same file get different
    // keys, such as Sheet.doc?U1 and Sheet.doc?U2. Other documents are known by their path alone.
    path += "?" + instance;
  }
  return path;
}

}  // namespace design
