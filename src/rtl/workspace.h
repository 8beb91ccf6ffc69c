#pragma once
// Reaching the host workspace (its module "Brackwold.DLL", only when already loaded) and the small routines
// built on its design-data interfaces: projects of documents, violation kinds, harness ids, variant
// parameters, library identifiers and new documents.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"
#include "rtl/workspace_interfaces.h"

namespace classlib {
class TStrings;
}

namespace rtl {

// The C type of the workspace module's "GetWorkspace" export.
using TGetWorkspaceExport = HRESULT(IWorkspace** Result);

// The host workspace; nil while its module or the export is missing (looked up again on the next call).
// A failing status of the export raises.
IPtr<IWorkspace> GetWorkspace();
IPtr<IWSM_ServerInterface> WSMServer();
IPtr<IReleaseManager> GetReleaseManager();
IPtr<IProject> GetProjectOfDocument(const std::string& ADocPath);
// True when the workspace has no document for the path, the document has no project, or its project is the
// workspace's free-documents project (full paths compared with case ignored). False without a workspace.
bool IsFreeDocument(const std::string& Filename);

// A string list seen through IStrings; the list is not owned.
class TStringsAdapter : public classlib::TInterfacedObject, public IStrings {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IStrings)
 public:
  explicit TStringsAdapter(classlib::TStrings* Strings) : FStrings(Strings) {}
  HRESULT GetCount(int32_t& Result) override;
  HRESULT GetItem(int32_t Index, std::string& Result) override;
  HRESULT IndexOf(const std::string& Value, int32_t& Result) override;

 private:
  classlib::TStrings* FStrings;
};

// ---- violation kinds and error levels ----

struct TViolationTypeDescription {
  TErrorLevel DefaultLevel;
  TErrorGroup Group;
  const char* Description;
};
extern const TViolationTypeDescription cViolationTypes[98];

// A kind outside the table gives "Unknown Violation", eErrorLevelWarning, eErrorGroupMisc.
std::string GetViolationTypeDescription(int32_t ErrorKind);
TErrorLevel GetViolationTypeDefaultLevel(int32_t ErrorKind);
TErrorGroup GetViolationTypeGroup(int32_t ErrorKind);
// As a colour 0x00BBGGRR; black for a value outside the four levels.
TColor GetErrorLevelColor(int32_t ErrorLevel);
extern const int32_t cErrorLevelImageIndex[4];

// ---- constant texts of the workspace declarations ----

extern const char* const cFlowStateTexts[6];
extern const char* const cFileOwnershipWarningLevelTexts[3];
extern const char* const cPinElectricalTexts[8];
extern const char* const cConnectionCodeTexts[17];
extern const char* const cVariantGraphicsTexts[2];
extern const char* const cVendorNames[1];

struct TVersionControlStatus {
  const char* Text;
  int32_t ImageIndex;  // into the shared image list; -1 for none
};
extern const TVersionControlStatus cVersionControlStatuses[21];

// ---- harness ids and variants ----

bool IsBusConnector(const std::string& S);
bool IsHarnessIdString(const std::string& S);
std::string CleanHarnessItemID(const std::string& S);
std::string ChainHarnessStrings(const std::string& A, const std::string& B);
void ExtractHarnessIdAndInstanceName(const std::string& AEntryName, std::string& AHarnessId,
                                     std::string& AHarnessInstanceName);
int32_t GetVariantGraphicsFromString(const std::string& Value, int32_t Default);
bool GetVariantParameterValue(IProjectVariant* AProjectVariant, const std::string& AParameterName,
                              std::string& AValue);
bool IsVariantParameterName(IProject* AProject, const std::string& AParameterName);

// ---- library identifiers ----

enum TLibIdentifierKind : int32_t {
  eLibIdentifierKind_Any, eLibIdentifierKind_NameNoType, eLibIdentifierKind_NameWithType, eLibIdentifierKind_FullPath
};
extern const char* const cLibIdentifierKindTexts[4];

bool IsIntLibrary(const std::string& FileName);
bool IsDBLibrary(const std::string& FileName);
bool IsDesignLibraryFile(const std::string& FileName);
bool IsCompositeLibrary(const std::string& FileName);
int32_t CompareLibraryIdentifiers(TLibIdentifierKind Kind1, const std::string& Identifier1, TLibIdentifierKind Kind2,
                                  const std::string& Identifier2);
// Splits an identifier into the library path and the item after it. The item follows the "/" that ends a
// file name with an extension; without such a name, the first "/" of a relative identifier. An absolute
// path without an item is all path.
void SplitLibraryIdentifier(const std::string& Identifier, std::string& Path, std::string& Item);
std::string ConvertLibraryIdentifier(TLibIdentifierKind Kind, const std::string& Identifier);
std::string CalculateLibraryIdentifier(TLibIdentifierKind Kind, const std::string& Path, const std::string& Item);
TLibIdentifierKind GetLibIdentifierKindFromString(const std::string& S, TLibIdentifierKind Default);
TLibIdentifierKind GetLibIdentifierKindFromIdentifier(const std::string& Identifier);

// ---- documents ----

// Through the workspace: nil when it gives no path.
IPtr<IServerDocument> CreateNewDocumentFromDocumentKind(const std::string& DocumentKind);
// Through the kind's server module, with a free name; nil when a step gives nothing.
IPtr<IServerDocument> CreateNewDocumentFromDocumentKind(const std::string& DocumentKind, bool DoShow);
// Caption + n + "." + Extension for the first n from 1 to 1001 that no open document of the host and no
// document of the free-documents project has (file names compared with case ignored) and that names no
// existing file in the current folder; when all are taken, Caption + (1000 + a random number below 1000) +
// "." + Extension.
std::string MakeUniqueDocumentName(const std::string& Caption, const std::string& Extension);

}  // namespace rtl
