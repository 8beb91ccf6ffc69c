#pragma once
// The stand-in host's workspace: projects read from .qprj files with their documents and option storage,
// the free-documents project, the messages panel and the output panel.

#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "host/stub/interface_bases.h"
#include "host/stub/project_file.h"
#include "rtl/option_storage_lines.h"

namespace host {

class TProject;

// A name=value store grouped in sections: the project's option storage, per project and per file. It
// tells the line of each key the project file had, for the module's messages about stored values.
class TOptionStorage : public classlib::TInterfacedObject, public TOptionsStorageBase, public rtl::IOptionsStorageLines {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IOptionsStorage, rtl::IOptionsStorageLines)
 public:
  explicit TOptionStorage(std::string FileName, TOptionSections Sections = {})
      : FFileName(std::move(FileName)), FSections(std::move(Sections)) {}

  HRESULT AddExternalParameter(const std::string& ASection, const std::string& AName,
                               const std::string& AValue) override;
  HRESULT ClearExternalParameters(const std::string& ASection) override;
  HRESULT GetExternalParameterValue(const std::string& ASection, const std::string& AName,
                                    const std::string& DefaultValue, std::string& Result) override;
  HRESULT DeleteExternalParameter(const std::string& ASection, const std::string& AName) override;
  HRESULT GetSectionText(const std::string& ASection, std::string& Result) override;
  HRESULT SectionExists(const std::string& ASection, bool& Result) override;
  HRESULT GetFileName(std::string& Result) override;
  HRESULT BeginUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT ModifyExternalParameter(const std::string& ASection, const std::string& AName,
                                  const std::string& ANewValue) override;
  HRESULT GetParameterLine(const std::string& ASection, const std::string& AName, int32_t& Result) override;

  const TOptionSections& Sections() const { return FSections; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  int UpdateCount() const { return FUpdateCount; }

 private:
  std::string FFileName;
  TOptionSections FSections;
  bool FModified = false;
  int FUpdateCount = 0;
};

class TDocument : public classlib::TInterfacedObject, public TDocumentBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IDocument, IDMObject)
 public:
  TDocument(std::string FullPath, std::string Kind, TProject* Project)
      : FFullPath(std::move(FullPath)), FKind(std::move(Kind)), FProject(Project) {}
  HRESULT DM_FullPath(std::string& Result) override;
  HRESULT DM_FileName(std::string& Result) override;
  HRESULT DM_DocumentIsLoaded(bool& Result) override;
  HRESULT DM_LoadDocument(bool& Result) override;
  HRESULT DM_DocumentKind(std::string& Result) override;
  HRESULT DM_Project(IPtr<IProject>& Result) override;
  HRESULT DM_IsPhysicalDocument(bool& Result) override;
  HRESULT DM_PhysicalInstancePath(std::string& Result) override;
  HRESULT DM_ParameterCount(int32_t& Result) override;

  const std::string& FullPath() const { return FFullPath; }
  void DetachProject() { FProject = nullptr; }

 private:
  std::string FFullPath, FKind;
  TProject* FProject;  // the project clears it when it goes
};

// An embedded project: its file, product folder, variables, output path, documents and option storage.
class TProject : public classlib::TInterfacedObject, public TEmbeddedProjectBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IEmbeddedProject, IProject, IDMObject)
 public:
  // FullPath: the project file; for the free-documents project a name without a file.
  TProject(std::string FullPath, const TProjectFile& File);
  // DocumentPaths: File's documents resolved against FullPath (ResolveProjectPaths), in their order.
  TProject(std::string FullPath, const TProjectFile& File, const std::vector<std::string>& DocumentPaths);
  ~TProject() override;

  static IPtr<TProject> Load(const std::string& FileName);
  // Writes the project back to its file (temporary file and rename).
  void Save();
  TProjectFile ToFile() const;
  // Writes what changed since Since (a ToFile() taken before a window edited the project) over the file as
  // it is on disk now (SaveProjectChanges); false, writing nothing, when nothing changed.
  bool SaveChanges(const TProjectFile& Since);

  const std::string& FullPath() const { return FFullPath; }
  std::string Name() const;                 // the file name without its extension
  const std::string& ProductDir() const { return FProductDir; }  // as written in the file
  std::string ResolvedProductDir() const;   // absolute and normal
  const std::string& Variables() const { return FVariables; }
  const std::vector<IPtr<TDocument>>& Documents() const { return FDocuments; }
  IPtr<TDocument> AddDocument(const std::string& FullPath);
  TOptionStorage& Storage() { return *FStorage; }
  bool Modified() const { return FStorage->Modified() || FModified; }
  const std::string& ToolchainName() const { return FToolchain; }
  const std::string& DeviceName() const { return FDevice; }
  // The [Flow] section as read; kept so that a save writes it back.
  const TFlowSection& Flow() const { return FFlow; }
  // What Load found in the file that nothing reads (ProjectFileWarnings).
  const std::vector<std::string>& Warnings() const { return FWarnings; }
  // The line of the file that gave ProductDir (0), Variables (1) or OutputPath (2); 0 when it had none.
  int ProjectKeyLine(size_t key) const { return FOpened.Lines.at(key); }

  HRESULT DM_ParameterCount(int32_t& Result) override;
  HRESULT DM_ProjectVariantCount(int32_t& Result) override;
  HRESULT DM_LogicalDocuments(int32_t Index, IPtr<IDocument>& Result) override;
  HRESULT DM_PhysicalDocuments(int32_t Index, IPtr<IDocument>& Result) override;
  HRESULT DM_GeneratedDocuments(int32_t Index, IPtr<IDocument>& Result) override;
  HRESULT DM_LogicalDocumentCount(int32_t& Result) override;
  HRESULT DM_PhysicalDocumentCount(int32_t& Result) override;
  HRESULT DM_GeneratedDocumentCount(int32_t& Result) override;
  HRESULT DM_IndexOfSourceDocument(const std::string& Filename, int32_t& Result) override;
  HRESULT DM_AddSourceDocument(const std::string& Filename) override;
  HRESULT DM_RemoveSourceDocument(const std::string& Filename) override;
  HRESULT DM_ProjectFullPath(std::string& Result) override;
  HRESULT DM_ProjectFileName(std::string& Result) override;
  HRESULT DM_GetDocumentFromPath(const std::string& DocumentPath, IPtr<IDocument>& Result) override;
  HRESULT DM_UserID(std::string& Result) override;
  HRESULT DM_InitializeOutputPath(const std::string& AnOutputType, std::string& Result) override;
  HRESULT DM_SetOutputPath(const std::string& AnOutputPath) override;
  HRESULT DM_GetOutputPath(std::string& Result) override;
  HRESULT DM_OptionsStorage(IPtr<IOptionsStorage>& Result) override;
  HRESULT DM_SetToolchain(const std::string& AToolchainName) override;
  HRESULT DM_GetToolchain(std::string& Result) override;
  HRESULT DM_SetDeviceName(const std::string& ADeviceName) override;
  HRESULT DM_GetDeviceName(std::string& Result) override;
  HRESULT DM_GetEmbeddedStack(IPtr<IEmbeddedStack>& Result) override;

 private:
  int FindDocument(const std::string& Path) const;
  std::string FFullPath, FProductDir, FVariables, FOutputPath, FToolchain, FDevice;
  std::vector<IPtr<TDocument>> FDocuments;
  TFlowSection FFlow;
  TProjectFile FOpened;
  std::vector<std::string> FWarnings;  // the file as last read or written: what a save of changes sees as unchanged
  std::array<bool, 4> FHad;  // the keys of [Project] and [Documents] the file had (TProjectFile::Had)
  IPtr<TOptionStorage> FStorage;
  bool FModified = false;
};

// One row of the messages panel, with every argument the module passed.
struct TMessageRow {
  std::string Class, Text, Source, Document, CallBackProcess, CallBackParameters;
  int32_t ImageIndex = 0;
  bool ReplaceLastMessageIfSameClass = false;
  std::string CallBackProcess2, CallBackParameters2;
  // How many lines the output panel had been given (cleared ones too) when the row was made, so that a
  // log of both panels shows them in the order they came.
  uint64_t OutputLinesBefore = 0;
};

class TMessagesManager : public classlib::TInterfacedObject, public TMessagesManagerBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IMessagesManager)
 public:
  HRESULT AddMessage(const std::string& MessageClass, const std::string& MessageText,
                     const std::string& MessageSource, const std::string& MessageDocument,
                     const std::string& MessageCallBackProcess, const std::string& MessageCallBackParameters,
                     int32_t ImageIndex, bool ReplaceLastMessageIfSameClass, const std::string& MessageCallBackProcess2,
                     const std::string& MessageCallBackParameters2) override;
  HRESULT AddMessageParametric(const std::string& MessageParams, const std::string& MessageCallBackParameters) override;
  HRESULT ClearMessages() override;
  HRESULT ClearMessagesOfClass(const std::string& AMsgClass) override;
  HRESULT ClearMessagesForDocument(const std::string& DocumentPath) override;
  HRESULT ClearMessageByIndex(int32_t AIndex) override;
  HRESULT BeginUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT MessagesCount(int32_t& Result) override;

  const std::vector<TMessageRow>& Rows() const { return FRows; }
  // Every row as it was added, those that a later one replaced or a clearing removed too: what a log of
  // the panel shows.
  const std::vector<TMessageRow>& Added() const { return FAdded; }
  // The count of output lines that each new row notes (the workspace's); nil: none.
  void SetOutputLineCount(const uint64_t* Count) { FOutputLineCount = Count; }

 private:
  void Add(TMessageRow Row);
  std::vector<TMessageRow> FRows;
  std::vector<TMessageRow> FAdded;
  const uint64_t* FOutputLineCount = nullptr;
  int FUpdateCount = 0;
};

class TReleaseManager : public classlib::TInterfacedObject, public TReleaseManagerBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IReleaseManager)
 public:
  HRESULT IsReleaseRunning(bool& Result) override;
  HRESULT Log_OutputerMessage(const std::string& AMessage) override;
  HRESULT GetAllReleasesBasePath(IProject* AProject, std::string& Result) override;
  const std::vector<std::string>& Log() const { return FLog; }

 private:
  std::vector<std::string> FLog;
};

class TWorkspace : public classlib::TInterfacedObject, public TWorkspaceBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IWorkspace, IDMObject)
 public:
  TWorkspace();
  ~TWorkspace() override;

  void AddProject(const IPtr<TProject>& Project);  // the first one added is focused
  const std::vector<IPtr<TProject>>& Projects() const { return FProjects; }
  TProject& FreeDocuments() { return *FFreeDocuments; }
  TMessagesManager& Messages() { return *FMessages; }
  const std::vector<std::string>& OutputLines() const { return FOutputLines; }
  // The lines the output panel has been given in all, and how many of them went with its last clearing:
  // OutputLines()[i] is line OutputLinesCleared() + i of all.
  uint64_t OutputLinesGiven() const { return FOutputLinesGiven; }
  uint64_t OutputLinesCleared() const { return FOutputLinesCleared; }
  // Every line the output panel was given, those a clearing took away too: line n of all is OutputLog()[n].
  // What a person watching the panel saw go by, though the panel was cleared before it was looked at again.
  const std::vector<std::string>& OutputLog() const { return FOutputLog; }
  int MessageViewShown() const { return FMessageViewShown; }
  // The navigation's zoom precision in percent, as the preferences hold it.
  int32_t NavigationZoomPrecision = 100;
  // Maps a file to the host's document kind by its extension ("UNKNOWN" for others).
  static std::string DocumentKindOfPath(const std::string& Path);

  HRESULT DM_ParameterCount(int32_t& Result) override;
  HRESULT DM_WorkspaceFullPath(std::string& Result) override;
  HRESULT DM_Projects(int32_t Index, IPtr<IProject>& Result) override;
  HRESULT DM_ProjectCount(int32_t& Result) override;
  HRESULT DM_FocusedProject(IPtr<IProject>& Result) override;
  HRESULT DM_FocusedDocument(IPtr<IDocument>& Result) override;
  HRESULT DM_ShowMessageView() override;
  HRESULT DM_GetDocumentFromPath(const std::string& DocumentPath, IPtr<IDocument>& Result) override;
  HRESULT DM_GetProjectFromPath(const std::string& ProjectPath, IPtr<IProject>& Result) override;
  HRESULT DM_FreeDocumentsProject(IPtr<IProject>& Result) override;
  HRESULT DM_CreateNewDocument(const std::string& ADocKind, std::string& Result) override;
  HRESULT DM_AddOutputLine(const std::string& Line, bool Flag) override;
  HRESULT DM_GetOutputLine(int32_t Index, std::string& Result) override;
  HRESULT DM_GetOutputLineCount(int32_t& Result) override;
  HRESULT DM_ClearOutputLines() override;
  HRESULT DM_MessagesManager(IPtr<IMessagesManager>& Result) override;
  HRESULT DM_NavigationZoomPrecision(int32_t& Result) override;
  HRESULT DM_GetOutputCharCount(int32_t& Result) override;

 private:
  std::vector<IPtr<TProject>> FProjects;
  IPtr<TProject> FFreeDocuments;
  IPtr<TMessagesManager> FMessages;
  std::vector<std::string> FOutputLines;
  std::vector<std::string> FOutputLog;
  uint64_t FOutputLinesGiven = 0, FOutputLinesCleared = 0;
  int FMessageViewShown = 0;
};

}  // namespace host
