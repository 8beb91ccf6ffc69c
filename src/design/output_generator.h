#pragma once
// The base of the host's output generators: the generator object the host drives through IOutputGenerator,
// its settings and preferences, the file-maker base with its output file naming, and the page renderer
// that makes one page per printed tile. A descendant (in C++ or a script) fills the factory hooks.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/interfaces.h"
#include "classlib/string_list.h"
#include "design/pcb_board.h"
#include "rtl/workspace_interfaces.h"

namespace design {

using classlib::HRESULT;
using classlib::IInterface;
using classlib::IPtr;

using WordBool = int16_t;  // -1 True, 0 False
constexpr WordBool cWordTrue = -1;

// The generator's document path, target folder and predefined output are short texts: at most 255 bytes,
// cut at the last whole character. Every way in (the host's calls and scripts' fields) cuts them alike.
std::string ShortText(std::string_view Text);

// Notification codes of the notification callback.
enum : int32_t {
  cNotifyBeginOutputFile = 2,
  cNotifyFinishOutputFile = 3,
  cNotifyBeginPrinting = 4,
  cNotifyFinishPrinting = 5
};

// Modal results the dialogs answer.
enum : int32_t { mrNone = 0, mrOk = 1, mrCancel = 2, mrNo = 7 };

using TOutputNotifyCallback = HRESULT (*)(int32_t Handle, int32_t Code, const char* Data);
using TCancelEnableCallback = HRESULT (*)();
using TCancelQueryCallback = HRESULT (*)(bool& Cancelled);

class TOutputGenerator;
class TOutputSettings;
class TOutputPreferences;
class TOutputFileMaker;
class TPageRenderer;
class TGeneratedPage;

class IGeneratedPage : public IInterface {
 public:
  QL_INTERFACE_ID("{AE22AF50-C4BE-4615-AB8A-094E43B92529}")
  virtual HRESULT GetDocumentData(std::array<uint8_t, 48>& Result) = 0;
  virtual HRESULT GetUniqueKey(std::string& Result) = 0;
  virtual HRESULT GetTileRectangle(std::array<int32_t, 4>& Result) = 0;
  virtual HRESULT GetInputValues(std::array<uint8_t, 62>& Result) = 0;
  virtual HRESULT GetWindowWidth(int32_t& Result) = 0;
  virtual HRESULT GetWindowHeight(int32_t& Result) = 0;
  virtual HRESULT GetViewPort(std::array<int32_t, 4>& Result) = 0;
  virtual HRESULT GetBoardOffSet(std::array<int32_t, 2>& Result) = 0;
};

// The host's print blocks pass through unchanged; only the renderer reads the input values.
struct TPrintBlocks {
  void* InputValues = nullptr;   // 62 bytes
  void* PageOptions = nullptr;   // 335 bytes
  void* OutputValues = nullptr;  // 48008 bytes
  void* Fourth = nullptr;
};

class IOutputGenerator : public IInterface {
 public:
  QL_INTERFACE_ID("{A4EF4BE4-C811-475F-83EE-20FD1D12FE31}")
  virtual HRESULT RunGenerator(WordBool& Result) = 0;
  virtual HRESULT RunPropertiesForm(WordBool& Result) = 0;
  virtual HRESULT RunPreferencesForm(WordBool& Result) = 0;
  virtual HRESULT RunWizard(int32_t StartX, int32_t StartY, int32_t& Result) = 0;
  virtual HRESULT ParameterTransferBegin() = 0;
  virtual HRESULT GetParameterCount(int32_t& Count) = 0;
  virtual HRESULT GetParameterValue(int32_t Index, std::string& Value) = 0;
  virtual HRESULT AddParameter(const std::string& Value) = 0;
  virtual HRESULT ClearParameters() = 0;
  virtual HRESULT ParameterTransferEnd() = 0;
  virtual HRESULT GetName(std::string& Result) = 0;
  virtual HRESULT Initialize(TOutputNotifyCallback Callback, int32_t CallbackHandle, rtl::IProject* Project,
                             const std::string& PredefinedOutput, const std::string& DocumentPath) = 0;
  virtual HRESULT SetCancelCallbacks(TCancelEnableCallback Enable, TCancelQueryCallback Query) = 0;
  virtual HRESULT SetOutputPath(const std::string& Path) = 0;
  virtual HRESULT SetOutputMediumType(const std::string& Value) = 0;
  virtual HRESULT GeneratePages(const TPrintBlocks& Blocks, int32_t& PageCount) = 0;
  virtual HRESULT GetPageHandle(int32_t Index, uintptr_t& Handle) = 0;
  virtual HRESULT SetPageOptionsToDefault(void* Options) = 0;
  virtual HRESULT Notify_BeginGeneratingOutputFile(const std::string& FileName) = 0;
  virtual HRESULT Notify_FinishGeneratingOutputFile(const std::string& FileName) = 0;
  virtual HRESULT Notify_BeginPrintingDocument(const std::string& DocumentName) = 0;
  virtual HRESULT Notify_FinishPrintingDocument(const std::string& DocumentName) = 0;
  virtual HRESULT GetDocumentPath(std::string& Result) = 0;
  virtual HRESULT SetDocumentPath(const std::string& Value) = 0;
  virtual HRESULT GetProject(IPtr<rtl::IProject>& Result) = 0;
  virtual HRESULT GetBoard(TPcbBoard*& Result) = 0;
  virtual HRESULT GetOutputSettings(TOutputSettings*& Result) = 0;
  virtual HRESULT CreateAndLoadPCB() = 0;
  virtual HRESULT GetBoardHandle(int32_t& Result) = 0;
  virtual HRESULT GetPageInterface(int32_t Index, IPtr<IGeneratedPage>& Result) = 0;
  virtual HRESULT GetExplicitTargetFileName(std::string& Result) = 0;
  virtual HRESULT SetExplicitTargetFileName(const std::string& Value) = 0;
  virtual HRESULT GetOpenOutputs(WordBool& Result) = 0;
  virtual HRESULT SetOpenOutputs(WordBool Value) = 0;
  virtual HRESULT GetAddToProject(WordBool& Result) = 0;
  virtual HRESULT SetAddToProject(WordBool Value) = 0;
};

// Reads of the generator's state that settings, preferences, dialogs and file makers offer alike.
class TGeneratorLink {
 public:
  explicit TGeneratorLink(TOutputGenerator* G) : FGenerator(G) {}
  TOutputGenerator* OutputGenerator() const { return FGenerator; }
  TPcbBoard* Board() const;
  int32_t BoardHandle() const;
  std::string DocumentPath() const;
  std::string TargetFolder() const;
  std::string PredefinedOutput() const;
  IPtr<rtl::IProject> Project() const;

 protected:
  TOutputGenerator* FGenerator;
};

class TOutputSettings : public classlib::TObject, public TGeneratorLink {
  QL_DECLARE_CLASS(TOutputSettings)
 public:
  explicit TOutputSettings(TOutputGenerator* G) : TGeneratorLink(G) {}
  // Runs SetState_Default; a descendant's constructor calls it after its own fields exist.
  static std::unique_ptr<TOutputSettings> Create(TOutputGenerator* G);
  virtual void SetState_Default() {}
  virtual void Export_ToParameterSet(classlib::TStrings& Strings);
  virtual void Import_FromParameterSet(classlib::TStrings& Strings);
  // The settings as one parameter text; it grows as needed.
  virtual void Export_ToParameters(std::string& Buffer) { (void)Buffer; }
  virtual void Import_FromParameters(const std::string& Buffer) { (void)Buffer; }
  virtual void InitializeFromDefaultOutput() {}
  void ShowError(const std::string& S);
  void ShowWarning(const std::string& S);
};

class TOutputPreferences : public classlib::TObject, public TGeneratorLink {
  QL_DECLARE_CLASS(TOutputPreferences)
 public:
  explicit TOutputPreferences(TOutputGenerator* G) : TGeneratorLink(G) {}
  virtual void SetState_Default() {}
  virtual void Export_ToIniFile() {}
  virtual void Import_FromIniFile() {}
};

// The dialog bases: the window itself lives in the forms library; these hold what the generator asks of
// them. ShowModal answers a modal result.
class TOutputDialog : public TGeneratorLink {
 public:
  using TGeneratorLink::TGeneratorLink;
  virtual ~TOutputDialog() = default;
  virtual int32_t ShowModal() = 0;
  virtual void SetCaption(const std::string& Caption) { FCaption = Caption; }
  const std::string& Caption() const { return FCaption; }
  virtual void SetState_Controls() {}
  virtual void GetState_Controls() {}

 private:
  std::string FCaption;
};

class TOutputWizard : public TOutputDialog {
 public:
  TOutputWizard(TOutputSettings* Settings, int32_t StartX, int32_t StartY)
      : TOutputDialog(Settings ? Settings->OutputGenerator() : nullptr),
        StartX(StartX), StartY(StartY), OutputSettings(Settings) {}
  int32_t StartX, StartY;
  TOutputSettings* OutputSettings;
};

class TOutputPropertiesForm : public TOutputDialog {
 public:
  explicit TOutputPropertiesForm(TOutputSettings* Settings)
      : TOutputDialog(Settings ? Settings->OutputGenerator() : nullptr), OutputSettings(Settings) {}
  virtual bool PreProcess() { return true; }
  virtual bool PostProcess() { return true; }
  virtual std::string DefaultHelpFile() { return ""; }
  // Runs the generator's preferences form; a failure code raises.
  void RunPreferencesForm();
  TOutputSettings* OutputSettings;
};

class TOutputPreferencesForm : public TOutputDialog {
 public:
  explicit TOutputPreferencesForm(TOutputPreferences* Preferences)
      : TOutputDialog(Preferences ? Preferences->OutputGenerator() : nullptr), OutputPreferences(Preferences) {}
  virtual std::string DefaultHelpFile() { return ""; }
  TOutputPreferences* OutputPreferences;
};

class TOutputFileMaker : public classlib::TObject, public TGeneratorLink {
  QL_DECLARE_CLASS(TOutputFileMaker)
 public:
  explicit TOutputFileMaker(TOutputSettings* Settings);
  // What the maker does; a script descendant sets OnGenerate.
  virtual void Generate();
  std::function<void(TOutputFileMaker&)> OnGenerate;

  std::string GetFolderPath() const { return FFolderPath; }
  void SetFolderPath(const std::string& V) { FFolderPath = V; }
  bool GetOutputStatus() const { return FOutputStatus; }
  void SetOutputStatus(bool V) { FOutputStatus = V; }
  std::string MakeAddressForOutputFile(const std::string& Prefix, const std::string& Extension,
                                       const std::string& Unused = {});
  std::string MakeOutputFilenameFromName(const std::string& Name);
  std::string MakeOutputFilenameFromExtension(const std::string& Extension);
  std::string MakeOutputFilename(const std::string& Name, const std::string& Extension);
  bool PrepareSubFolder(const std::string& Base, const std::string& Sub, std::string& Folder);
  bool PrepareOutputFolder(const std::string& Sub, std::string& Folder);
  void Notify_BeginGeneratingOutputFile(const std::string& FileName);
  void Notify_FinishGeneratingOutputFile(const std::string& FileName);
  void AllowGenerateCancel();
  bool CheckGenerateCancelled();
  std::string ExplicitTargetFileName() const;
  bool OpenOutputs() const;
  bool AddToProject() const;
  void ShowError(const std::string& S);

  std::string OutputMediumType = "None";
  std::string TargetFilename;
  TOutputSettings* OutputSettings;

 private:
  bool FOutputStatus = true;
  std::string FFolderPath;
};

// A page's drawing: the forms library supplies the real one (a picture painted through a painter).
class TPageMetafile {
 public:
  virtual ~TPageMetafile() = default;
  virtual void Close() {}
};
using TPageMetafileFactory = std::function<std::unique_ptr<TPageMetafile>(int32_t Width, int32_t Height, bool Sized)>;
void SetPageMetafileFactory(TPageMetafileFactory Factory);

class TGeneratedPage : public classlib::TNonCountedInterfacedObject, public IGeneratedPage {
  QL_IMPLEMENT_IINTERFACE(classlib::TNonCountedInterfacedObject, IGeneratedPage)
  QL_DECLARE_CLASS(TGeneratedPage)
 public:
  explicit TGeneratedPage(TPageRenderer* Renderer);
  ~TGeneratedPage() override;
  // Completes the drawing; the page keeps it.
  void ClosePage();
  // A number standing for the page's drawing, unique while the page lives; 0 never.
  uintptr_t MetafileHandle() const { return FHandle; }
  TPageMetafile* Metafile() const { return FMetafile.get(); }
  // The page of a handle, nil when it names none.
  static TGeneratedPage* FromHandle(uintptr_t Handle);

  HRESULT GetDocumentData(std::array<uint8_t, 48>& Result) override;
  HRESULT GetUniqueKey(std::string& Result) override;
  HRESULT GetTileRectangle(std::array<int32_t, 4>& Result) override;
  HRESULT GetInputValues(std::array<uint8_t, 62>& Result) override;
  HRESULT GetWindowWidth(int32_t& Result) override;
  HRESULT GetWindowHeight(int32_t& Result) override;
  HRESULT GetViewPort(std::array<int32_t, 4>& Result) override;
  HRESULT GetBoardOffSet(std::array<int32_t, 2>& Result) override;

  TPageRenderer* PageRenderer;
  std::array<uint8_t, 48> DocumentData{};
  std::string UniqueKey;
  std::array<int32_t, 4> TileRectangle{};
  std::array<uint8_t, 62> InputValues{};
  int32_t WindowWidth = 0, WindowHeight = 0;
  std::array<int32_t, 4> ViewPort{};
  std::array<int32_t, 2> BoardOffSet{};
  bool Open = true;

 private:
  std::unique_ptr<TPageMetafile> FMetafile;
  uintptr_t FHandle = 0;
};

class TDocumentToPrint : public classlib::TObject {
  QL_DECLARE_CLASS(TDocumentToPrint)
 public:
  explicit TDocumentToPrint(IPtr<rtl::IDocument> Document);
  IPtr<rtl::IDocument> Document;
  bool BackgroundLoaded = false;
};

using TPageList = std::vector<std::unique_ptr<TGeneratedPage>>;

class TPageRenderer : public classlib::TObject {
  QL_DECLARE_CLASS(TPageRenderer)
 public:
  TPageRenderer(TOutputSettings* Settings, std::string DocumentPath, const TPrintBlocks& Blocks, TPageList* Pages);

  virtual void Run();
  virtual void SetupPageParameters() {}
  virtual bool PreProcessJob();
  virtual bool PostProcessJob();
  virtual bool PreProcessDocument(int32_t Index);
  virtual bool PostProcessDocument(int32_t Index);
  virtual bool PreProcessPageSet(int32_t) { return true; }
  virtual bool PostProcessPageSet(int32_t) { return true; }
  virtual bool PreProcessPage(int32_t, int32_t) { return true; }
  virtual bool PostProcessPage(int32_t, int32_t) { return true; }
  virtual void RenderPage(TGeneratedPage* Page, int32_t Column, int32_t Row, int32_t DocumentIndex,
                          int32_t PageSetIndex, int32_t PageNumber, int32_t TotalPages);
  virtual void GetPageDefaults(void* Options) { (void)Options; }
  virtual std::string ReturnDocumentKind();
  virtual std::string ReturnDocumentSortKey(TDocumentToPrint* Document);

  // Hooks a script descendant sets instead of overriding.
  std::function<void(TGeneratedPage*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)> OnRenderPage;
  std::function<std::string()> OnReturnDocumentKind;


  IPtr<IOutputGenerator> OutputGenerator() const;
  std::string DocumentPath() const { return FDocumentPath; }
  IPtr<rtl::IProject> Project() const;
  int32_t GetTotalPageCount() const;
  void LoadRequiredDocuments(const std::string& Kind);
  std::string GetDocumentByIndex(int32_t Index) const;
  IPtr<rtl::IDocument> GetDMDocumentByIndex(int32_t Index) const;
  void ShowError(const std::string& S);

  // The input values and the fields a page reads from them.
  std::array<uint8_t, 62> InputValues{};
  int32_t MetafileWidth() const;
  int32_t MetafileHeight() const;
  bool SizeSet() const { return InputValues[53] != 0; }

  // The layout: per document the page columns and rows (at 24 and 28 of its record).
  struct TDocumentLayout {
    std::array<uint8_t, 48> Record{};
    int32_t Columns() const;
    int32_t Rows() const;
    void SetColumnsRows(int32_t Columns, int32_t Rows);
  };
  int32_t PageSetCount = 0;
  std::vector<TDocumentLayout> Layout;
  // The layout of the documents as a script reads and sets it (Index 0 to the document count - 1, else
  // ERangeError naming it).
  int32_t DocumentCount() const { return static_cast<int32_t>(Layout.size()); }
  TDocumentLayout& DocumentLayout(int32_t Index);
  TPageList* Pages;
  std::vector<std::pair<std::string, std::unique_ptr<TDocumentToPrint>>> Documents;  // kept sorted by key
  bool IncludeLogical = true, IncludePhysical = false, IncludeGenerated = false;
  bool CurrentDocumentOnly = false;
  TOutputSettings* OutputSettings;

 private:
  std::string FDocumentPath;
};

class TOutputGenerator : public classlib::TInterfacedObject, public IOutputGenerator {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IOutputGenerator)
  QL_DECLARE_CLASS(TOutputGenerator)
 public:
  TOutputGenerator() = default;
  ~TOutputGenerator() override;

  HRESULT RunGenerator(WordBool& Result) override;
  HRESULT RunPropertiesForm(WordBool& Result) override;
  HRESULT RunPreferencesForm(WordBool& Result) override;
  HRESULT RunWizard(int32_t StartX, int32_t StartY, int32_t& Result) override;
  HRESULT ParameterTransferBegin() override;
  HRESULT GetParameterCount(int32_t& Count) override;
  HRESULT GetParameterValue(int32_t Index, std::string& Value) override;
  HRESULT AddParameter(const std::string& Value) override;
  HRESULT ClearParameters() override;
  HRESULT ParameterTransferEnd() override;
  HRESULT GetName(std::string& Result) override;
  HRESULT Initialize(TOutputNotifyCallback Callback, int32_t CallbackHandle, rtl::IProject* Project,
                     const std::string& PredefinedOutput, const std::string& DocumentPath) override;
  HRESULT SetCancelCallbacks(TCancelEnableCallback Enable, TCancelQueryCallback Query) override;
  HRESULT SetOutputPath(const std::string& Path) override;
  HRESULT SetOutputMediumType(const std::string& Value) override;
  HRESULT GeneratePages(const TPrintBlocks& Blocks, int32_t& PageCount) override;
  HRESULT GetPageHandle(int32_t Index, uintptr_t& Handle) override;
  HRESULT SetPageOptionsToDefault(void* Options) override;
  HRESULT Notify_BeginGeneratingOutputFile(const std::string& FileName) override;
  HRESULT Notify_FinishGeneratingOutputFile(const std::string& FileName) override;
  HRESULT Notify_BeginPrintingDocument(const std::string& DocumentName) override;
  HRESULT Notify_FinishPrintingDocument(const std::string& DocumentName) override;
  HRESULT GetDocumentPath(std::string& Result) override;
  HRESULT SetDocumentPath(const std::string& Value) override;
  HRESULT GetProject(IPtr<rtl::IProject>& Result) override;
  HRESULT GetBoard(TPcbBoard*& Result) override;
  HRESULT GetOutputSettings(TOutputSettings*& Result) override;
  HRESULT CreateAndLoadPCB() override;
  HRESULT GetBoardHandle(int32_t& Result) override;
  HRESULT GetPageInterface(int32_t Index, IPtr<IGeneratedPage>& Result) override;
  HRESULT GetExplicitTargetFileName(std::string& Result) override;
  HRESULT SetExplicitTargetFileName(const std::string& Value) override;
  HRESULT GetOpenOutputs(WordBool& Result) override;
  HRESULT SetOpenOutputs(WordBool Value) override;
  HRESULT GetAddToProject(WordBool& Result) override;
  HRESULT SetAddToProject(WordBool Value) override;

  void UnloadAndFreePCB();
  std::string GetOutputMediumType() const { return fOutputMediumType; }
  // Calls the notification callback when set; a failure code raises.
  void Notify(int32_t Code, const std::string& Data);
  void Export_ToParameterSet(classlib::TStrings& Strings);
  void Import_FromParameterSet(classlib::TStrings& Strings);
  void AllowGenerateCancel();
  bool CheckGenerateCancelled();

  // Fields.
  TPageList RenderedPages;
  std::unique_ptr<classlib::TStringList> ParameterSet;
  TOutputNotifyCallback NotifyCallback = nullptr;
  int32_t CallBackHandle = 0;
  TCancelEnableCallback CancelEnableCallback = nullptr;
  TCancelQueryCallback CancelQueryCallback = nullptr;
  IPtr<rtl::IProject> Project;
  std::string DocumentPath, TargetFolder, PredefinedOutput;
  std::unique_ptr<TPcbBoard> Board;
  int32_t BoardHandle = 0;
  TOutputDialog* OutputPropertiesForm = nullptr;
  TOutputDialog* OutputPreferencesForm = nullptr;
  std::string Name;
  std::unique_ptr<TOutputSettings> OutputSettings;
  std::unique_ptr<TOutputPreferences> OutputPreferences;
  std::string ExplicitTargetFileName;
  bool OpenOutputs = false;
  bool AddToProject = false;
  std::string fOutputMediumType;

  // Factories a descendant fills.
  std::function<std::unique_ptr<TOutputSettings>(TOutputGenerator*)> SettingsFactory;
  std::function<std::unique_ptr<TOutputPreferences>(TOutputGenerator*)> PreferencesFactory;
  std::function<std::unique_ptr<TOutputFileMaker>(TOutputSettings*)> FileMakerFactory;
  std::function<std::unique_ptr<TOutputPropertiesForm>(TOutputSettings*)> PropertiesFormFactory;
  std::function<std::unique_ptr<TOutputPreferencesForm>(TOutputPreferences*)> PreferencesFormFactory;
  std::function<std::unique_ptr<TOutputWizard>(TOutputSettings*, int32_t, int32_t)> WizardFactory;
  std::function<std::unique_ptr<TPageRenderer>(TOutputSettings*, const std::string&, const TPrintBlocks&,
                                               TPageList*)>
      PageRendererFactory;

  // What a script descendant links instead of filling the file-maker and page-renderer factories: without
  // the factory, a base file maker runs OnGenerate, and a base renderer OnReturnDocumentKind,
  // OnSetupPageParameters (once the documents are laid out, one page set and no page each: the script sets
  // the page sets and each document's columns and rows) and OnRenderPage (Page, Column, Row,
  // DocumentIndex, PageSetIndex, PageNumber, TotalPages).
  std::function<void(TOutputFileMaker*)> OnGenerate;
  std::function<std::string(TPageRenderer*)> OnReturnDocumentKind;
  std::function<void(TPageRenderer*)> OnSetupPageParameters;
  std::function<void(TPageRenderer*, TGeneratedPage*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>
      OnRenderPage;

 private:
  // The parameter methods work only between ParameterTransferBegin and ParameterTransferEnd.
  classlib::TStringList& Parameters();
  std::unique_ptr<TOutputFileMaker> MakeFileMaker();
  std::unique_ptr<TPageRenderer> MakePageRenderer(const TPrintBlocks& Blocks, TPageList* Pages);
};

// Routines scripts call by name.
void Notify_BeginGeneratingOutputFile(const std::string& FileName);
void Notify_FinishGeneratingOutputFile(const std::string& FileName);
void SetStatus1(const std::string& Text);
void SetStatus2(const std::string& Text);
void Log_OutputerError(const std::string& Text);
void Log_OutputerWarning(const std::string& Text);
std::string GetSchUniqueKey(rtl::IDocument* Document);

}  // namespace design
