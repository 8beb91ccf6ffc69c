#pragma once
// Supplier links in schematic components: the supplier interfaces the links are read from, the encoded
// parameter names ("Supplier 1", "Supplier Part Number 1", ...), the encoded parameter list, and the
// routines that write supplier links, their parameters and data-sheet links into a component or remove a
// link again.
//
// Supplier data is outside input: a supplier parameter named like a link parameter or a data-sheet link
// ("ComponentLink<n>...") is skipped, and data-sheet links are kept only as http or https addresses.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "design/library_accessors.h"
#include "design/sch_interfaces.h"
#include "rtl/parameter_list.h"

namespace design {

inline constexpr const char* cSupplierName_DigiKey = "Digi-Key";
inline constexpr const char* cSupplierName_Farnell = "Farnell";
inline constexpr const char* cSupplierName_Newark = "Newark";
constexpr int32_t cSupplierTimeoutMS = 15000;
constexpr uint32_t WM_APP = 0x8000;
constexpr uint32_t CM_SUPPLIER_SEARCHRESULT = WM_APP + 400;
constexpr uint32_t CM_SUPPLIER_SEARCHSTATISTICS = WM_APP + 401;
constexpr uint32_t CM_SUPPLIER_SEARCHERROR = WM_APP + 402;
constexpr uint32_t CM_SUPPLIER_SEARCHBYKEYWORD = WM_APP + 408;
constexpr uint32_t CM_SUPPLIER_SEARCHBYSUPPLIERPARTNUMBER = WM_APP + 409;
constexpr uint32_t CM_SUPPLIER_SEARCHBYMANUFACTURERPARTNUMBER = WM_APP + 410;
constexpr uint32_t CM_SUPPLIER_ENDSEARCHBYKEYWORD = WM_APP + 411;

enum TSkipOption : int32_t { eSkipProducts, eSkipPricing, eSkipInventory, eSkipDatasheets, eSkipAttributes };
enum TSourceRelationshipAttribute : int32_t {
  eSourceRelationship_SupplierName, eSourceRelationship_SupplierPartNumber, eSourceRelationship_ManufacturerName,
  eSourceRelationship_ManufacturerPartNumber, eSourceRelationship_RoHS, eSourceRelationship_Description,
  eSourceRelationship_Category, eSourceRelationship_Pricing, eSourceRelationship_Stock
};
// The attribute's name ("Supplier", ...); empty out of range.
std::string SourceRelationshipAttributeName(int32_t A);

class ISupplierSourceRelationship : public ISourceRelationship {
 public:
  QL_INTERFACE_ID("{C127246C-2348-4F30-AE94-88E180FA43CD}")
  virtual HRESULT GetState_Description(std::string& Result) = 0;
  virtual HRESULT GetState_Category(std::string& Result) = 0;
  virtual HRESULT GetState_UnitPriceCount(int32_t& Result) = 0;
  virtual HRESULT GetState_UnitPrice(int32_t I, double& Result) = 0;
  virtual HRESULT GetState_BreakQuantity(int32_t I, int32_t& Result) = 0;
  virtual HRESULT GetState_UnitPriceForQuantity(int32_t Quantity, double& Result) = 0;
  virtual HRESULT GetState_QuantityInStock(int32_t& Result) = 0;
  virtual HRESULT GetState_ParametersCount(int32_t& Result) = 0;
  virtual HRESULT GetState_ParameterAt(int32_t I, IPtr<IItemParameter>& Result) = 0;
  virtual HRESULT GetState_ParameterByName(const std::string& Name, IPtr<IItemParameter>& Result) = 0;
  virtual HRESULT GetState_ProductPhotoURL(std::string& Result) = 0;
  virtual HRESULT GetState_PreviewHTML(std::string& Result) = 0;
  virtual HRESULT GetState_Currency(std::string& Result) = 0;
};

class ISupplierImportParameterPref : public IInterface {
 public:
  QL_INTERFACE_ID("{BF6EEF7B-7387-46CE-B480-A170394B22F6}")
  virtual HRESULT Get_ParameterName(std::string& Result) = 0;
  virtual HRESULT Get_ImportName(std::string& Result) = 0;
  virtual HRESULT Get_Visible(bool& Result) = 0;
  virtual HRESULT Get_Exclude(bool& Result) = 0;
  virtual HRESULT Get_Suffix(bool& Result) = 0;
};

class ISupplier;
class ISupplierItemPainter;

// The host's supplier manager, implemented by the host's component-library module: its suppliers, its
// windows (the supplier search, the editors of a component's links and of a database's links), the painter
// of a relationship in the host's lists and the import preferences.
class ISupplierManager : public IInterface {
 public:
  QL_INTERFACE_ID("{97721AC7-897A-43F2-86F7-2D41DE95D7DB}")
  // Nil when no supplier has that name (case ignored).
  virtual HRESULT GetSupplierByName(const std::string& AName, IPtr<ISupplier>& Result) = 0;
  // Opens the host's supplier search with the keywords suggested.
  virtual HRESULT BrowseSupplierLinks(const std::string& SuggestedKeywords) = 0;
  // Opens the host's editor of the component's supplier links.
  virtual HRESULT EditSupplierLinks(sch::ISch_Component* ASchComponent) = 0;
  // The same for a database's record: its parameters (a parameter string) in, the edited ones out.
  virtual HRESULT EditSupplierLinksDB(const std::string& Parameters, std::string& OutParams) = 0;
  // The name of a parameter whose value suggests search keywords; Index from 0.
  virtual HRESULT GetSuggestedKeywordParameter(int32_t Index, std::string& Result) = 0;
  virtual HRESULT GetSupplierCount(int32_t& Result) = 0;
  virtual HRESULT GetSupplier(int32_t Index, IPtr<ISupplier>& Result) = 0;
  virtual HRESULT CreateSupplierItemPainter(IPtr<ISupplierItemPainter>& Result) = 0;
  virtual HRESULT GetImportParameterPreferencesCount(int32_t& Result) = 0;
  virtual HRESULT GetImportParameterPreferences(int32_t Index, IPtr<ISupplierImportParameterPref>& Result) = 0;
  virtual HRESULT FindImportParameterPreferences(const std::string& ParameterName,
                                                 IPtr<ISupplierImportParameterPref>& Result) = 0;
};

// A list of relationships, as the host's supplier windows hand them over.
class ISupplierSourceRelationshipList : public IInterface {
 public:
  QL_INTERFACE_ID("{2BF3D7C0-0B09-461A-9DD3-40C2E821D262}")
  virtual HRESULT Count(int32_t& Result) = 0;
  virtual HRESULT Get(int32_t Index, IPtr<ISupplierSourceRelationship>& Result) = 0;
};

class ISupplierItemPainter : public IInterface {
 public:
  QL_INTERFACE_ID("{616BF82E-51BF-49B7-A841-3385FF49AD8B}")
  virtual HRESULT Clear() = 0;
  virtual HRESULT Paint(ISupplierSourceRelationship* SupplierSourceRelationship) = 0;
};

// What the host's supplier windows drag onto a component: relationships, supplier parameters, data-sheet
// addresses. (The host's drag-drop objects have methods of their own before these; nothing here calls them.)
class IDragDropSupplierSourceRelationships : public IInterface {
 public:
  QL_INTERFACE_ID("{7A640A21-04A3-474C-A9F9-1EE48A79A2EB}")
  virtual HRESULT GetSupplierSourceRelationship(int32_t I, IPtr<ISupplierSourceRelationship>& Result) = 0;
  virtual HRESULT SupplierSourceRelationshipCount(int32_t& Result) = 0;
};

class IDragDropParameters : public IInterface {
 public:
  QL_INTERFACE_ID("{364E215A-5850-47EB-B11C-A5C2515A78CF}")
  virtual HRESULT GetParameter(int32_t I, IPtr<IItemParameter>& Result) = 0;
  virtual HRESULT ParameterCount(int32_t& Result) = 0;
};

class IDragDropDataSheets : public IInterface {
 public:
  QL_INTERFACE_ID("{CF43EC82-25A9-4A49-8B71-2F5510E4471D}")
  virtual HRESULT GetDataSheetURL(int32_t I, std::string& Result) = 0;
  virtual HRESULT DataSheetCount(int32_t& Result) = 0;
};

// What a host document that takes supplier data offers for a dragged object (a relationship list, supplier
// parameters or data-sheet addresses): for each action whether it is enabled, checked and visible and its
// caption, then the action itself. The host's documents implement it; nothing here calls it.
class ISupplierLinkDocument : public IInterface {
 public:
  QL_INTERFACE_ID("{AA022183-372D-4D2C-BDFA-C62261FA845D}")
  virtual HRESULT GetState_AddSupplierLinks(IInterface* DragObject, bool& Enabled, bool& Checked, bool& Visible,
                                            std::string& ACaption) = 0;
  virtual HRESULT GetState_AddSupplierLinksAndParameters(IInterface* DragObject, bool& Enabled, bool& Checked,
                                                         bool& Visible, std::string& ACaption) = 0;
  virtual HRESULT GetState_ImportSupplierSourceRelationships(IInterface* DragObject, bool& Enabled, bool& Checked,
                                                             bool& Visible, std::string& ACaption) = 0;
  virtual HRESULT GetState_AddSupplierParameters(IInterface* DragObject, bool& Enabled, bool& Checked, bool& Visible,
                                                 std::string& ACaption) = 0;
  virtual HRESULT GetState_AddSupplierDataSheetLinks(IInterface* DragObject, bool& Enabled, bool& Checked,
                                                     bool& Visible, std::string& ACaption) = 0;
  virtual HRESULT AddSupplierLinks(IInterface* DragObject) = 0;
  virtual HRESULT AddSupplierLinksAndParameters(IInterface* DragObject) = 0;
  virtual HRESULT ImportSupplierSourceRelationships(IInterface* DragObject) = 0;
  virtual HRESULT AddSupplierParameters(IInterface* DragObject) = 0;
  virtual HRESULT AddSupplierDataSheetLinks(IInterface* DragObject) = 0;
};

// The loaded library module's supplier manager; nil without it.
IPtr<ISupplierManager> SupplierManager();

bool IsCompulsorySourceRelationshipAttribute(int32_t A);

std::string EncodeSupplierNameParameterName(int32_t I);
std::string EncodeSupplierPartNumberParameterName(int32_t I);
std::string EncodeManufacturerNameParameterName(int32_t I);
std::string EncodeManufacturerPartNumberParameterName(int32_t I);
std::string EncodeSupplierStockParameterName(int32_t I);
std::string EncodeSupplierUnitPriceParameterName(int32_t I);
std::string EncodeSupplierSubtotalParameterName(int32_t I);
std::string EncodeSupplierOrderQtyParameterName(int32_t I);
std::string EncodeSupplierCurrencyParameterName(int32_t I);
int32_t DecodeSupplierNameParameterName(const std::string& Name);
int32_t DecodeSupplierPartNumberParameterName(const std::string& Name);
int32_t DecodeSupplierCurrencyParameterName(const std::string& Name);
std::string GetEncodedParameterName(const std::string& ParameterName, int32_t I);
std::string GetPricingParameterValueForSourceRelationship(ISupplierSourceRelationship* SourceRelationship);
int32_t DecodeParameterForSourceRelationship(const std::string& ParameterName);
bool IsEncodedParameterForSourceRelationship(int32_t I, const std::string& ParameterName);
std::string ChangeEncodedParameterIndex(const std::string& ParameterName, int32_t PreviousIndex, int32_t NewIndex);

// A host parameter (a name and a trimmed value) that is shown on the component or hidden.
class TEncodedParameter : public rtl::TParameter {
  QL_DECLARE_CLASS(TEncodedParameter)
 public:
  TEncodedParameter(std::string AName, std::string_view AValue, bool AVisible);
  bool Visible = false;
};

// Owns its entries.
class TEncodedParameterList : public classlib::TObject {
  QL_DECLARE_CLASS(TEncodedParameterList)
 public:
  const std::vector<std::unique_ptr<TEncodedParameter>>& Items() const { return FItems; }
  TEncodedParameter* GetState_ParameterByName(const std::string& AName) const;
  bool GetState_ParameterAsString(const std::string& Name, std::string& Value) const;
  void SetState_AddEncodedParameter(const std::string& AName, const std::string& AValue, bool Visible);
  // Adds every entry's name and value to a host parameter list, which trims both and skips an empty name.
  void GetState_AsOrdinaryParameterList(rtl::TParameterList& ParameterList) const;

 private:
  std::vector<std::unique_ptr<TEncodedParameter>> FItems;
};

void GetEncodedParametersForSourceRelationship(int32_t I, ISupplierSourceRelationship* SourceRelationship,
                                               TEncodedParameterList* ParamList, bool AddParameters);
void GetEncodedParametersForDataSheet(const std::string& DataSheetURL, TEncodedParameterList* ParamList,
                                      sch::ISch_Component* ASchComponent);
void AddDataSheetToSchComponent(const std::string& DataSheetURL, sch::ISch_Component* ASchComponent);
// The slot written (the first free one, or the one holding the same supplier and part number); -1 without a
// component or relationship, or when the relationship has no supplier name or part number.
int32_t AddSourceRelationshipToSchComponent(ISupplierSourceRelationship* ASourceRelationship,
                                            sch::ISch_Component* ASchComponent, bool AddParameters);
void RemoveSourceRelationshipFromSchComponent(sch::ISch_Component* ASchComponent, int32_t AIndex);

// Dragged supplier parameters: under the import name with the preference's visibility, else under their own
// name, hidden. A parameter named like a link's or a data-sheet link's is skipped.
void GetEncodedParametersForSupplierParameters(IDragDropParameters* Parameters, TEncodedParameterList* ParamList);
void AddSupplierParametersToSchComponent(IDragDropParameters* ADragDropParameters, sch::ISch_Component* ASchComponent);
// Dragged data sheets; an address that is not http or https is skipped.
void AddDataSheetsToSchComponent(IDragDropDataSheets* ADragDropDataSheets, sch::ISch_Component* ASchComponent);
void AddSourceRelationshipsToSchComponent(IDragDropSupplierSourceRelationships* DragDropSupplierSourceRelationships,
                                          sch::ISch_Component* ASchComponent, bool AddParameters);

}  // namespace design
