/*
 * Free functions that reach the host through its client and workspace interfaces and answer
 * questions about projects, harness names, variant parameters and library identifiers. Host-backed
 * routines share one pattern: fetch the interface anew on each call, return an empty result when
 * it is nil, and hand the HRESULT of every call to OleCheck. Harness names and identifier
 * splitting are plain string work, while the library kind tests ask the client for a document kind
 * and so depend on its presence. Creating a document through its server draws a name from
 * MakeUniqueDocumentName, which looks at open documents, free documents and the disk. Several
 * constant tables line up by position with enums of the workspace interfaces, so the two must
 * change together.
 */
#include "rtl/workspace.h"

#include <random>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/client.h"
#include "rtl/host_api.h"

namespace rtl {

using classlib::OleCheck;
using classlib::SameText;

namespace {

// Without a client the kind is empty, which makes the kind tests built on this answer false
// instead of raising.
std::string DocumentKindOf(const std::string& Path) {
  IPtr<IClient> client = Client();
  if (!client) return {};
  std::string kind;
  OleCheck(client->GetDocumentKindFromDocumentPath(Path, kind));
  return kind;
}

bool FileExistsHere(const std::string& Name) { return classlib::FileGetAttr(Name) != -1; }

}  // namespace

// ---- workspace access ----

IPtr<IWorkspace> GetWorkspace() {
  // Static, so the description of the export outlives the call and is shared by later ones.
  static TModuleExport getWorkspace(cWorkspaceModuleName, "GetWorkspace");
  return CallModuleExport<IWorkspace>(getWorkspace);
}

IPtr<IWSM_ServerInterface> WSMServer() {
  IPtr<IClient> client = Client();
  if (!client) return {};
  IPtr<IServerModule> module;
  OleCheck(client->GetServerModuleByName("Brackwold", module));
  return classlib::Supports<IWSM_ServerInterface>(module);
}

// Reached in two hops, server interface first. Nil therefore means either that the server
// interface could not be had or that the server gave no manager; a failing status goes to OleCheck
// instead.
IPtr<IReleaseManager> GetReleaseManager() {
  IPtr<IWSM_ServerInterface> server = WSMServer();
  if (!server) return {};
  IPtr<IReleaseManager> manager;
  OleCheck(server->GetReleaseManager(manager));
  return manager;
}

// Nil stands for three cases the caller cannot tell apart: no workspace, no document for the path,
// or a document without a project.
IPtr<IProject> GetProjectOfDocument(const std::string& ADocPath) {
  IPtr<IWorkspace> workspace = GetWorkspace();
  if (!workspace) return {};
  IPtr<IDocument> document;
  OleCheck(workspace->DM_GetDocumentFromPath(ADocPath, document));
  if (!document) return {};
  IPtr<IProject> project;
  OleCheck(document->DM_Project(project));
  return project;
}

bool IsFreeDocument(const std::string& Filename) {
  IPtr<IWorkspace> workspace = GetWorkspace();
  if (!workspace) return false;
  IPtr<IDocument> document;
  OleCheck(workspace->DM_GetDocumentFromPath(Filename, document));
  if (!document) return true;
  IPtr<IProject> project;
  OleCheck(document->DM_Project(project));
  if (!project) return true;
  IPtr<IProject> freeProject;
  OleCheck(workspace->DM_FreeDocumentsProject(freeProject));
  // Here the document does have a project, so without a free-documents project to compare it with
  // it cannot count as free.
  if (!freeProject) return false;
  // The two projects are matched by full path and not by interface pointer, so the answer does not
  // depend on the host handing out the same object twice.
  std::string path, freePath;
  OleCheck(project->DM_ProjectFullPath(path));
  OleCheck(freeProject->DM_ProjectFullPath(freePath));
  return SameText(path, freePath);
}

// Result gets its fallback before the guarded call, so a caller that ignores the HRESULT still
// reads a defined value when the list raises. The other two methods do the same.
HRESULT TStringsAdapter::GetCount(int32_t& Result) {
  Result = 0;
  return classlib::SafeCall([&] { Result = FStrings->Count(); });
}

HRESULT TStringsAdapter::GetItem(int32_t Index, std::string& Result) {
  Result.clear();
  return classlib::SafeCall([&] { Result = FStrings->Get(Index); });
}

// The fallback is -1, the index for "not found", because 0 would point at the first string.
HRESULT TStringsAdapter::IndexOf(const std::string& Value, int32_t& Result) {
  Result = -1;
  return classlib::SafeCall([&] { Result = FStrings->IndexOf(Value); });
}

// ---- violation kinds and error levels ----

const TViolationTypeDescription cViolationTypes[98] = {
#define QL_VIOLATION(Kind, Description, Level, Group) {eErrorLevel##Level, eErrorGroup##Group, Description},
#include "rtl/violation_types.def"
};

namespace {
// Gives the row for a kind, or nullptr outside 0 to 97, so the three lookups below share one range
// check. The bound repeats the array size and has to be changed with it. The row lives in a
// constant table, so the pointer stays valid.
const TViolationTypeDescription* ViolationType(int32_t ErrorKind) {
  if (ErrorKind < 0 || ErrorKind >= 98) return nullptr;
  return &cViolationTypes[ErrorKind];
}
}  // namespace

std::string GetViolationTypeDescription(int32_t ErrorKind) {
  const auto* type = ViolationType(ErrorKind);
  return type ? type->Description : "Unknown Violation";
}

TErrorLevel GetViolationTypeDefaultLevel(int32_t ErrorKind) {
  const auto* type = ViolationType(ErrorKind);
  return type ? type->DefaultLevel : eErrorLevelWarning;
}

TErrorGroup GetViolationTypeGroup(int32_t ErrorKind) {
  const auto* type = ViolationType(ErrorKind);
  return type ? type->Group : eErrorGroupMisc;
}

// Red goes into the lowest byte: the warning colour (102, 102, 255) becomes 0x00FF6666 and the
// fatal colour (255, 0, 0) becomes 0x000000FF.
TColor GetErrorLevelColor(int32_t ErrorLevel) {
  auto rgb = [](int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); };
  switch (ErrorLevel) {
    case eErrorLevelNoReport: return rgb(0, 128, 0);
    case eErrorLevelWarning: return rgb(102, 102, 255);
    case eErrorLevelError: return rgb(255, 128, 64);
    case eErrorLevelFatal: return rgb(255, 0, 0);
    default: return 0;
  }
}

// Indexed by TErrorLevel: eErrorLevelError is 2 and takes image 73.
const int32_t cErrorLevelImageIndex[4] = {71, 72, 73, 74};

const char* const cFlowStateTexts[6] = {"Up to Date", "Out of Date", "Errors occurred", "File is Missing",
                                        "Running", ""};
const char* const cFileOwnershipWarningLevelTexts[3] = {"No warning", "Warning in Message Panel",
                                                        "Warning in Dialog box"};
const char* const cPinElectricalTexts[8] = {"Input", "I/O", "Output", "Open Collector", "Passive", "HiZ",
                                            "Open Emitter", "Power"};
const char* const cConnectionCodeTexts[17] = {
    "Input Pin", "IO Pin", "Output Pin", "Open Collector Pin", "Passive Pin", "HiZ Pin", "Open Emitter Pin",
    "Power Pin", "Input Port", "Output Port", "Bidirectional Port", "Unspecified Port", "Input Sheet Entry",
    "Output Sheet Entry", "Bidirectional Sheet Entry", "Unspecified Sheet Entry", "Unconnected"};
const char* const cVariantGraphicsTexts[2] = {"Red Cross", "Gray Box"};
const char* const cVendorNames[1] = {"Actel"};

// Sorted by text, not by image. Images repeat ("Conflict" and "Inconsistent" share 163, "Deleted"
// and "Missing" share 175), so a status cannot be found back from its image index.
const TVersionControlStatus cVersionControlStatuses[21] = {
    {"Added", 176}, {"Checked out", 174}, {"Checked out by me", 164}, {"Checked out exclusively", 166},
    {"Checked out exclusively by me", 168}, {"Conflict", 163}, {"Deleted", 175}, {"Inconsistent", 163},
    {"Locked", 170}, {"Locked by me", 171}, {"Locked exclusively", 172}, {"Locked exclusively by me", 173},
    {"Missing", 175}, {"Modified", 161}, {"Modified by me", 165}, {"Modified exclusively", 167},
    {"Modified exclusively by me", 169}, {"No modification", 160}, {"Not in version control", -1},
    {"Out of date", 162}, {"Refreshing ...", 177}};

// ---- harness ids and variants ----

bool IsBusConnector(const std::string& S) {
  return SameText(S, "BUSCONNECTOR_I_O") || SameText(S, "BUSCONNECTOR_O_I") || SameText(S, "BUSCONNECTOR_IO") ||
         SameText(S, "JB");
}

// The closing brace must be the last character, but the opening one may stand anywhere, so both
// "{SPI}" and "Top.{SPI}" pass while "{SPI}.Top" does not.
bool IsHarnessIdString(const std::string& S) {
  return !S.empty() && S.find('{') != std::string::npos && S.back() == '}';
}

// Takes at most one brace off each end, so "{{A}}" gives "{A}". After an opening brace no more
// than 255 characters are kept. The second emptiness test matters for "{" alone, which is already
// empty by then.
std::string CleanHarnessItemID(const std::string& S) {
  std::string result = S;
  if (!result.empty() && result.front() == '{') result = result.substr(1, 255);
  if (!result.empty() && result.back() == '}') result.pop_back();
  return result;
}

// The dot is written only between two non-empty parts, so a missing part leaves no stray
// separator.
std::string ChainHarnessStrings(const std::string& A, const std::string& B) {
  if (!A.empty() && !B.empty()) return A + "." + B;
  return A.empty() ? B : A;
}

// "Top.{SPI:Bus1}" gives the id "Bus1" and the instance name "Top.SPI"; "Top.{SPI}" has no colon
// and gives "SPI" and "Top". A name without a brace is all id, with an empty instance name. The
// outputs are written while AEntryName is still being read, so neither may be the same string as
// AEntryName.
void ExtractHarnessIdAndInstanceName(const std::string& AEntryName, std::string& AHarnessId,
                                     std::string& AHarnessInstanceName) {
  AHarnessId = AEntryName;
  AHarnessInstanceName.clear();
  size_t brace = AEntryName.find('{');
  if (brace == std::string::npos) return;
  std::string tail = CleanHarnessItemID(AEntryName.substr(brace));
  AHarnessId = tail;
  std::string typePart;
  size_t colon = tail.find(':');
  if (colon != std::string::npos) {
    typePart = tail.substr(0, colon);
    AHarnessId = tail.substr(colon + 1);
  }
  std::string head = AEntryName.substr(0, brace);
  // The dot before the brace goes first, since ChainHarnessStrings puts its own between the parts.
  if (!head.empty() && head.back() == '.') head.pop_back();
  AHarnessInstanceName = ChainHarnessStrings(head, typePart);
}

int32_t GetVariantGraphicsFromString(const std::string& Value, int32_t Default) {
  if (SameText(Value, cVariantGraphicsTexts[0])) return 0;
  if (SameText(Value, cVariantGraphicsTexts[1])) return 1;
  return Default;
}

// The first parameter whose name matches, case ignored, wins. The return value is what separates a
// parameter with an empty value from one that was not found, as AValue is empty in both cases.
bool GetVariantParameterValue(IProjectVariant* AProjectVariant, const std::string& AParameterName,
                              std::string& AValue) {
  AValue.clear();
  if (!AProjectVariant) return false;
  int32_t count = 0;
  OleCheck(AProjectVariant->DM_ParameterCount(count));
  for (int32_t i = 0; i < count; ++i) {
    IPtr<IParameter> parameter;
    OleCheck(AProjectVariant->DM_Parameters(i, parameter));
    if (!parameter) continue;
    std::string name;
    OleCheck(parameter->DM_Name(name));
    if (SameText(name, AParameterName)) {
      OleCheck(parameter->DM_Value(AValue));
      return true;
    }
  }
  return false;
}

// True as soon as one variant of the project carries a parameter of that name; the value itself is
// dropped.
bool IsVariantParameterName(IProject* AProject, const std::string& AParameterName) {
  if (!AProject) return false;
  int32_t variants = 0;
  OleCheck(AProject->DM_ProjectVariantCount(variants));
  for (int32_t v = 0; v < variants; ++v) {
    IPtr<IProjectVariant> variant;
    OleCheck(AProject->DM_ProjectVariants(v, variant));
    std::string value;
    if (variant && GetVariantParameterValue(variant.Get(), AParameterName, value)) return true;
  }
  return false;
}

// ---- library identifiers ----

const char* const cLibIdentifierKindTexts[4] = {"Any", "Library Name Only", "Library Name And Type",
                                                "Library Full Path"};

bool IsIntLibrary(const std::string& FileName) { return SameText(DocumentKindOf(FileName), "INTLIBRARY"); }

bool IsDBLibrary(const std::string& FileName) {
  std::string kind = DocumentKindOf(FileName);
  return SameText(kind, "DATABASELIB") || SameText(kind, "SVNDATABASELIB");
}

// Goes by the extension alone, so unlike the two tests above it needs no client.
bool IsDesignLibraryFile(const std::string& FileName) {
  return SameText(classlib::ExtractFileExt(FileName), ".DesignLib");
}

bool IsCompositeLibrary(const std::string& FileName) {
  return IsIntLibrary(FileName) || IsDBLibrary(FileName) || IsDesignLibraryFile(FileName);
}

// Identifiers are compared as text only when both have the same kind other than Any. Otherwise the
// enum order decides: Any (0) against FullPath (3) gives -3, and two of kind Any are equal
// whatever their texts. Only the sign and zero should be relied on.
int32_t CompareLibraryIdentifiers(TLibIdentifierKind Kind1, const std::string& Identifier1,
                                  TLibIdentifierKind Kind2, const std::string& Identifier2) {
  if (Kind1 == Kind2 && Kind1 != eLibIdentifierKind_Any) return classlib::CompareText(Identifier1, Identifier2);
  return static_cast<int32_t>(Kind1) - static_cast<int32_t>(Kind2);
}

void SplitLibraryIdentifier(const std::string& Identifier, std::string& Path, std::string& Item) {
  // Paths here are written with "/", which is also the item separator: the item begins after the name of
  // the library file, which has an extension.
  size_t start = 0;
  // Walks the parts between separators and stops at the first name with an extension that is
  // followed by "/": "libs/Main.DbLib/Parts/R1" splits into "libs/Main.DbLib" and "Parts/R1". A
  // backslash after such a name does not end the path, so the walk goes on. Path is written before
  // Item is cut, so Path must not be the same string as Identifier.
  while (start <= Identifier.size()) {
    size_t slash = Identifier.find_first_of("/\\", start);
    std::string part = Identifier.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (slash == std::string::npos) break;
    size_t dot = part.rfind('.');
    // A dot at either end of the part does not count, so ".lib" and "lib." have no extension.
    bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < part.size();
    if (hasExtension && Identifier[slash] == '/') {
      Path = Identifier.substr(0, slash);
      Item = Identifier.substr(slash + 1);
      return;
    }
    start = slash + 1;
  }
  // No library file name was followed by an item. A relative "Parts/R1" still splits at its first
  // "/", while a rooted or drive path such as "/srv/parts" stays whole.
  size_t first = Identifier.find('/');
  bool absolute = !Identifier.empty() && (Identifier[0] == '/' || Identifier[0] == '\\' ||
                                          (Identifier.size() > 1 && Identifier[1] == ':'));
  if (first == std::string::npos || absolute) {
    Path = Identifier;
    Item.clear();
  } else {
    Path = Identifier.substr(0, first);
    Item = Identifier.substr(first + 1);
  }
}

std::string ConvertLibraryIdentifier(TLibIdentifierKind Kind, const std::string& Identifier) {
  std::string path, item;
  SplitLibraryIdentifier(Identifier, path, item);
  return CalculateLibraryIdentifier(Kind, path, item);
}

std::string CalculateLibraryIdentifier(TLibIdentifierKind Kind, const std::string& Path, const std::string& Item) {
  std::string result;
  switch (Kind) {
    case eLibIdentifierKind_NameNoType: {
      std::string name = classlib::ExtractFileName(Path);
      // Only the last extension goes: "a.b.lib" becomes "a.b".
      size_t dot = name.rfind('.');
      result = dot == std::string::npos ? name : name.substr(0, dot);
      break;
    }
    case eLibIdentifierKind_NameWithType: result = classlib::ExtractFileName(Path); break;
    case eLibIdentifierKind_FullPath: result = Path; break;
    // Kind Any leaves the identifier empty, and the item is then not added either.
    default: break;
  }
  // The kind is asked of Path, because result may have lost its folder or extension. It comes last
  // so the host is asked only when there is an item to add. With a database library,
  // "libs/Main.DbLib" and item "R1" give "Main/R1" for the name without type.
  if (!result.empty() && !Item.empty() && IsDBLibrary(Path)) result += "/" + Item;
  return result;
}

// The position in cLibIdentifierKindTexts is the enum value, so the texts must keep the order of
// TLibIdentifierKind.
TLibIdentifierKind GetLibIdentifierKindFromString(const std::string& S, TLibIdentifierKind Default) {
  for (int i = 0; i < 4; ++i)
    if (SameText(S, cLibIdentifierKindTexts[i])) return static_cast<TLibIdentifierKind>(i);
  return Default;
}

// An empty path is Any and a rooted or drive path is a full path, both without asking the host.
// Other paths count as a name with type unless the reported kind starts with "UNKNOWN"; with no
// client the kind is empty, so they keep the type.
TLibIdentifierKind GetLibIdentifierKindFromIdentifier(const std::string& Identifier) {
  std::string path, item;
  SplitLibraryIdentifier(Identifier, path, item);
  if (path.empty()) return eLibIdentifierKind_Any;
  if (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')) return eLibIdentifierKind_FullPath;
  if (classlib::StartsText("UNKNOWN", DocumentKindOf(path))) return eLibIdentifierKind_NameNoType;
  return eLibIdentifierKind_NameWithType;
}

// ---- documents ----

IPtr<IServerDocument> CreateNewDocumentFromDocumentKind(const std::string& DocumentKind) {
  IPtr<IWorkspace> workspace = GetWorkspace();
  IPtr<IClient> client = Client();
  // Both interfaces are needed before anything is created: the workspace makes the document but
  // returns only its path, and the client turns that path into the document.
  if (!workspace || !client) return {};
  std::string path;
  OleCheck(workspace->DM_CreateNewDocument(DocumentKind, path));
  if (path.empty()) return {};
  IPtr<IServerDocument> document;
  OleCheck(client->GetDocumentByPath(path, document));
  return document;
}

IPtr<IServerDocument> CreateNewDocumentFromDocumentKind(const std::string& DocumentKind, bool DoShow) {
  IPtr<IClient> client = Client();
  if (!client) return {};
  IPtr<IServerWindowKind> windowKind;
  OleCheck(client->GetWindowKindByName(DocumentKind, windowKind));
  if (!windowKind) return {};
  IPtr<IServerRecord> record;
  OleCheck(windowKind->GetServerRecord(record));
  if (!record) return {};
  std::string serverName;
  OleCheck(record->GetName(serverName));
  bool started = false;
  // The server is started before its module is looked up. Whether that worked is judged by the nil
  // test on the module, not by the started flag.
  OleCheck(client->StartServer(serverName, started));
  IPtr<IServerModule> module;
  OleCheck(client->GetServerModuleByName(serverName, module));
  if (!module) return {};
  std::string caption, extension;
  OleCheck(windowKind->GetNewWindowCaption(caption));
  OleCheck(windowKind->GetNewWindowExtension(extension));
  IPtr<IServerDocument> document;
  OleCheck(module->CreateDocument(DocumentKind, MakeUniqueDocumentName(caption, extension), document));
  if (!document) return {};
  bool loaded = false;
  OleCheck(document->DoFileLoad(loaded));
  if (DoShow) OleCheck(client->ShowDocument(document.Get()));
  return document;
}

std::string MakeUniqueDocumentName(const std::string& Caption, const std::string& Extension) {
  IPtr<IClient> client = Client();
  IPtr<IWorkspace> workspace = GetWorkspace();
  IPtr<IProject> freeProject;
  // The workspace and the client are both optional here; without them the file check in taken
  // still applies.
  if (workspace) OleCheck(workspace->DM_FreeDocumentsProject(freeProject));

  auto taken = [&](const std::string& candidate) {
    if (client) {
      int32_t modules = 0;
      OleCheck(client->GetCount(modules));
      for (int32_t i = 0; i < modules; ++i) {
        IPtr<IServerModule> module;
        OleCheck(client->GetServerModule(i, module));
        if (!module) continue;
        int32_t documents = 0;
        OleCheck(module->GetDocumentCount(documents));
        for (int32_t d = 0; d < documents; ++d) {
          IPtr<IServerDocument> document;
          OleCheck(module->GetDocuments(d, document));
          std::string fileName;
          if (document) OleCheck(document->GetFileName(fileName));
          // Open documents report a file name that may carry a folder, so only its last part is
          // compared with the candidate.
          if (document && SameText(classlib::ExtractFileName(fileName), candidate)) return true;
        }
      }
    }
    if (freeProject) {
      int32_t count = 0;
      OleCheck(freeProject->DM_LogicalDocumentCount(count));
      for (int32_t i = 0; i < count; ++i) {
        IPtr<IDocument> document;
        OleCheck(freeProject->DM_LogicalDocuments(i, document));
        std::string fileName;
        if (document) OleCheck(document->DM_FileName(fileName));
        if (document && SameText(fileName, candidate)) return true;
      }
    }
    // A new document is saved under its name: a file that already has it would be overwritten.
    return FileExistsHere(candidate);
  };

  for (int n = 1; n <= 1001; ++n) {
    std::string candidate = Caption + classlib::IntToStr(n) + "." + Extension;
    if (!taken(candidate)) return candidate;
  }
  // Static, so the generator is seeded once and later calls go on with its sequence. The number
  // added lies between 1000 and 1999.
  static std::mt19937 generator{std::random_device{}()};
  return Caption + classlib::IntToStr(1000 + static_cast<int>(generator() % 1000)) + "." + Extension;
}

}  // namespace rtl
