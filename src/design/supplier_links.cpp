/*
 * Stores supplier links, data sheet links and loose supplier parameters on a schematic component
 * as ordinary named parameters. A link has an index from 0, and its numbered parameters carry that
 * index plus 1 in their names, so names are encoded to write a link and decoded to find it again.
 * Adding gathers names and values in a TEncodedParameterList, shaped by the supplier manager's
 * import preferences, and then writes them to the component. Adding takes the first free number
 * and removing moves later links down, so both count on link numbers without gaps.
 */
#include "design/supplier_links.h"

#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "design/sch_server.h"

namespace design {

using classlib::OleCheck;
using classlib::SameText;
using sch::ISch_Component;
using sch::ISch_Parameter;

namespace {

// Indexed by the eSourceRelationship_ constants, so the order here must follow theirs. The same
// texts are the keys for looking up import preferences.
const char* const cAttributeNames[] = {"Supplier", "Supplier Part Number", "Manufacturer",
                                       "Manufacturer Part Number", "RoHS", "Description",
                                       "Category", "Pricing", "Stock"};

// Indexes count from 0 and names from 1, so index 0 gives "1". The sum is made in 64 bits so that
// the largest index does not overflow.
std::string N(int32_t I) { return classlib::IntToStr(static_cast<int64_t>(I) + 1); }

// The length test comes first, so a name shorter than the prefix is a plain mismatch. Case is
// ignored, as in the other name comparisons here.
bool StartsText(const std::string& S, const std::string& Prefix) {
  return S.size() >= Prefix.size() && SameText(std::string_view(S).substr(0, Prefix.size()), Prefix);
}

// The number after Prefix (blanks before it allowed; no number counts as 0) minus 1; -1 without Prefix.
int32_t Decode(const std::string& Name, const std::string& Prefix) {
  if (!StartsText(Name, Prefix)) return -1;
  std::string rest = classlib::TrimLeft(Name.substr(Prefix.size()));
  int32_t n = 0;
  // Text that is no number ends as -1 too. "Supplier Part Number 2" does start with "Supplier ",
  // but its rest "Part Number 2" does not convert, so it is not taken for a supplier name.
  // "Supplier 3" gives 2.
  if (!classlib::TryStrToInt(rest, n)) n = 0;
  return n - 1;
}

// Turns a getter with an out parameter into a plain value and raises when the call fails. C is
// deduced apart from R's type, so a getter inherited from a base interface fits as well.
template <class C, class T>
T Get(HRESULT (C::*M)(T&), ISupplierSourceRelationship* R) {
  T v{};
  OleCheck((R->*M)(v));
  return v;
}

std::string Text(sch::ISch_BasicContainer* O) {
  std::string s;
  OleCheck(O->GetState_Text(s));
  return s;
}

std::string Name(ISch_Parameter* P) {
  std::string s;
  OleCheck(P->GetState_Name(s));
  return s;
}

// Nil without a manager, so callers treat a missing manager like a missing preference and keep the
// name as it is.
IPtr<ISupplierImportParameterPref> Preference(ISupplierManager* M, const std::string& Name) {
  IPtr<ISupplierImportParameterPref> pref;
  if (M) OleCheck(M->FindImportParameterPreferences(Name, pref));
  return pref;
}

// A name the supplier must not write: one of a link's own or a data-sheet link's.
bool IsReservedName(const std::string& Name) {
  // Matches the names of every link, whatever its index, including names formed from the import
  // preferences.
  if (DecodeParameterForSourceRelationship(Name) >= 0) return true;
  const std::string link = "ComponentLink";
  // A digit must follow, so "ComponentLink1URL" is reserved while "ComponentLinkage" stays open to
  // the supplier. The size test guards the index after it.
  return StartsText(Name, link) && Name.size() > link.size() && Name[link.size()] >= '0' && Name[link.size()] <= '9';
}

bool IsWebAddress(const std::string& URL) { return StartsText(URL, "http://") || StartsText(URL, "https://"); }

void AddAttribute(int32_t I, const std::string& AName, const std::string& Value, bool Compulsory,
                  ISupplierManager* Manager, TEncodedParameterList& List) {
  if (classlib::Trim(Value).empty()) return;
  if (IPtr<ISupplierImportParameterPref> pref = Preference(Manager, AName)) {
    bool exclude = false, suffix = false, visible = false;
    std::string import;
    OleCheck(pref->Get_Exclude(exclude));
    if (exclude) return;
    OleCheck(pref->Get_ImportName(import));
    OleCheck(pref->Get_Suffix(suffix));
    OleCheck(pref->Get_Visible(visible));
    List.SetState_AddEncodedParameter(suffix ? import + " " + N(I) : import, Value, visible);
    return;
  }
  // The supplier name and part number always carry the link's number: they are how a link is found again.
  List.SetState_AddEncodedParameter(Compulsory ? AName + " " + N(I) : AName, Value, false);
}

// Makes a parameter and puts it on the component. Name, type and text are still to be set, and
// Write keeps the ReadOnly state given here because it restores what it finds.
IPtr<ISch_Parameter> NewParameter(ISch_Component* C, bool Hidden, int32_t ReadOnly) {
  IPtr<sch::ISch_ServerInterface> server = sch::SchServer();
  if (!server) throw classlib::Exception("No schematic server is running");
  IPtr<sch::ISch_BasicContainer> made;
  OleCheck(server->SchObjectFactory(sch::eParameter, sch::eCreate_Default, made));
  // The factory hands back the general container interface, so the parameter interface has to be
  // asked for and may be missing.
  IPtr<ISch_Parameter> p = classlib::Supports<ISch_Parameter>(made);
  if (!p) throw classlib::Exception("The schematic server made no parameter");
  OleCheck(p->SetState_ReadOnlyState(ReadOnly));
  OleCheck(p->SetState_IsHidden(Hidden));
  OleCheck(C->AddSchObject(p.Get()));
  return p;
}

// Name, type and text written with the read-only state lifted for the time of writing.
void Write(ISch_Parameter* P, const TEncodedParameter& E) {
  int32_t saved = 0;
  OleCheck(P->GetState_ReadOnlyState(saved));
  OleCheck(P->SetState_ReadOnlyState(sch::eReadOnly_None));
  OleCheck(P->SetState_ParamType(sch::eParameterType_String));
  OleCheck(P->SetState_Name(E.Name));
  OleCheck(P->SetState_Text(E.Value));
  OleCheck(P->SetState_ReadOnlyState(saved));
}

// A parameter of the same name is overwritten and keeps its hidden state. Visible counts just for
// parameters made here.
void WriteList(const TEncodedParameterList& List, ISch_Component* C) {
  for (const auto& e : List.Items()) {
    IPtr<ISch_Parameter> p = sch::FindParameterByName(C, e->Name);
    if (!p) p = NewParameter(C, !e->Visible, sch::eReadOnly_None);
    Write(p.Get(), *e);
  }
}

// Collects references before the caller changes anything, so the parameters can be removed or
// renamed while going through the result.
std::vector<IPtr<ISch_Parameter>> LinkParameters(ISch_Component* C, int32_t I) {
  std::vector<IPtr<ISch_Parameter>> r;
  for (IPtr<ISch_Parameter>& p : sch::AllParameterObjects(C))
    if (IsEncodedParameterForSourceRelationship(I, Name(p.Get()))) r.push_back(p);
  return r;
}

}  // namespace

// An index outside the table gives an empty name instead of reading past its end.
std::string SourceRelationshipAttributeName(int32_t A) {
  return A >= 0 && A < static_cast<int32_t>(std::size(cAttributeNames)) ? cAttributeNames[A] : "";
}

// Nil when the module entry does not support the interface, so callers test the result before
// using it.
IPtr<ISupplierManager> SupplierManager() {
  return classlib::Supports<ISupplierManager>(LibraryModuleEntry("LibApi_GetSupplierManager"));
}

bool IsCompulsorySourceRelationshipAttribute(int32_t A) {
  return A == eSourceRelationship_SupplierName || A == eSourceRelationship_SupplierPartNumber;
}

std::string EncodeSupplierNameParameterName(int32_t I) { return "Supplier " + N(I); }
std::string EncodeSupplierPartNumberParameterName(int32_t I) { return "Supplier Part Number " + N(I); }
// Index -1 selects the fixed DigiKey name without a number, here and in the encoders below that
// test for it. Index 0 gives "Manufacturer 1".
std::string EncodeManufacturerNameParameterName(int32_t I) {
  return I == -1 ? "DigiKey Manufacturer" : "Manufacturer " + N(I);
}
std::string EncodeManufacturerPartNumberParameterName(int32_t I) {
  return I == -1 ? "DigiKey Manufacturer Part Number" : "Manufacturer Part Number " + N(I);
}
std::string EncodeSupplierStockParameterName(int32_t I) { return I == -1 ? "DigiKey Stock" : "Supplier Stock " + N(I); }
std::string EncodeSupplierUnitPriceParameterName(int32_t I) {
  return I == -1 ? "DigiKey Unit Price" : "Supplier Unit Price " + N(I);
}
std::string EncodeSupplierSubtotalParameterName(int32_t I) {
  return I == -1 ? "DigiKey Subtotal" : "Supplier Subtotal " + N(I);
}
std::string EncodeSupplierOrderQtyParameterName(int32_t I) {
  return I == -1 ? "DigiKey Order Qty" : "Supplier Order Qty " + N(I);
}
std::string EncodeSupplierCurrencyParameterName(int32_t I) {
  return I == -1 ? "DigiKey Currency" : "Supplier Currency " + N(I);
}

int32_t DecodeSupplierNameParameterName(const std::string& Name) { return Decode(Name, "Supplier "); }
int32_t DecodeSupplierPartNumberParameterName(const std::string& Name) { return Decode(Name, "Supplier Part Number "); }
// This prefix has no blank at its end, since Decode trims blanks before the number. "Supplier
// Currency 2" gives 1, and "Supplier Currency" alone gives -1.
int32_t DecodeSupplierCurrencyParameterName(const std::string& Name) { return Decode(Name, "Supplier Currency"); }

// The import name replaces ParameterName when a preference exists, and the number is added in both
// cases. Without a preference, "RoHS" with I = 1 gives "RoHS 2".
std::string GetEncodedParameterName(const std::string& ParameterName, int32_t I) {
  std::string name = ParameterName;
  IPtr<ISupplierManager> manager = SupplierManager();
  if (IPtr<ISupplierImportParameterPref> pref = Preference(manager.Get(), ParameterName))
    OleCheck(pref->Get_ImportName(name));
  return name + " " + N(I);
}

// Lists the price breaks as quantity=price and closes with the currency: breaks of 2 from 1 piece
// and 1 from 100 pieces in USD give "1=2, 100=1 (USD)". Without breaks the result is empty, with
// no currency either, and AddAttribute then drops it as blank.
std::string GetPricingParameterValueForSourceRelationship(ISupplierSourceRelationship* R) {
  if (!R) return "";
  std::string r;
  int32_t count = Get(&ISupplierSourceRelationship::GetState_UnitPriceCount, R);
  for (int32_t i = 0; i < count; ++i) {
    int32_t quantity = 0;
    double price = 0;
    OleCheck(R->GetState_BreakQuantity(i, quantity));
    OleCheck(R->GetState_UnitPrice(i, price));
    r += (r.empty() ? "" : ", ") + classlib::IntToStr(quantity) + "=" + classlib::FloatToStr(price);
  }
  if (!r.empty()) r += " (" + Get(&ISupplierSourceRelationship::GetState_Currency, R) + ")";
  return r;
}

// Gives the index of the link a parameter name belongs to, or -1. The two fixed names are tried
// first because they need no manager; the other attributes are recognised by the import names in
// the preferences.
int32_t DecodeParameterForSourceRelationship(const std::string& ParameterName) {
  int32_t i = DecodeSupplierNameParameterName(ParameterName);
  if (i >= 0) return i;
  i = DecodeSupplierPartNumberParameterName(ParameterName);
  if (i >= 0) return i;
  IPtr<ISupplierManager> manager = SupplierManager();
  if (!manager) return -1;
  int32_t count = 0;
  OleCheck(manager->GetImportParameterPreferencesCount(count));
  for (int32_t k = 0; k < count; ++k) {
    IPtr<ISupplierImportParameterPref> pref;
    OleCheck(manager->GetImportParameterPreferences(k, pref));
    std::string import;
    if (pref) OleCheck(pref->Get_ImportName(import));
    // An empty import name would be a prefix of every name, so it is passed over.
    if (import.empty() || !StartsText(ParameterName, import)) continue;
    int32_t n = 0;
    // A failed number moves on to the next preference, as one import name may begin another.
    // "Manufacturer Part Number 2" fits "Manufacturer", but "Part Number 2" is no number, so the
    // search goes on to a longer import name. Numbers below 1 belong to no link.
    if (classlib::TryStrToInt(classlib::TrimLeft(ParameterName.substr(import.size())), n) && n >= 1) return n - 1;
  }
  return -1;
}

// An index of -1 matches nonempty names that belong to no link, since that is what decoding gives
// for them.
bool IsEncodedParameterForSourceRelationship(int32_t I, const std::string& ParameterName) {
  return !ParameterName.empty() && DecodeParameterForSourceRelationship(ParameterName) == I;
}

std::string ChangeEncodedParameterIndex(const std::string& ParameterName, int32_t PreviousIndex, int32_t NewIndex) {
  std::vector<std::string> words = classlib::SplitDelimited(ParameterName, ' ');
  // Just the last word is compared, as text, so digits elsewhere in the name stay. "Supplier 3"
  // from 2 to 1 becomes "Supplier 2"; a name ending in another number, or in none, comes back
  // unchanged.
  if (words.empty() || words.back() != N(PreviousIndex)) return ParameterName;
  words.back() = N(NewIndex);
  return classlib::JoinDelimited(words, ' ');
}

QL_DEFINE_CLASS(TEncodedParameter, rtl::TParameter)

TEncodedParameter::TEncodedParameter(std::string AName, std::string_view AValue, bool AVisible)
    : TParameter(std::move(AName), AValue), Visible(AVisible) {}

QL_DEFINE_CLASS(TEncodedParameterList, classlib::TObject)

void TEncodedParameterList::GetState_AsOrdinaryParameterList(rtl::TParameterList& ParameterList) const {
  for (const auto& p : FItems) ParameterList.SetState_AddParameter(p->Name, p->Value);
}

// Case is ignored and the first match wins, since adding does not check for duplicates. The list
// still owns the object returned.
TEncodedParameter* TEncodedParameterList::GetState_ParameterByName(const std::string& AName) const {
  for (const auto& p : FItems)
    if (SameText(p->Name, AName)) return p.get();
  return nullptr;
}

// The result tells a missing parameter from one with an empty value, as Value is empty in both
// cases.
bool TEncodedParameterList::GetState_ParameterAsString(const std::string& Name, std::string& Value) const {
  const TEncodedParameter* p = GetState_ParameterByName(Name);
  Value = p ? p->Value : "";
  return p != nullptr;
}

void TEncodedParameterList::SetState_AddEncodedParameter(const std::string& AName, const std::string& AValue,
                                                         bool Visible) {
  FItems.push_back(std::make_unique<TEncodedParameter>(AName, AValue, Visible));
}

void GetEncodedParametersForSourceRelationship(int32_t I, ISupplierSourceRelationship* R,
                                               TEncodedParameterList* ParamList, bool AddParameters) {
  if (!R || !ParamList) return;
  IPtr<ISupplierManager> manager = SupplierManager();
  ISupplierManager* m = manager.Get();
  auto add = [&](int32_t A, const std::string& Value) {
    AddAttribute(I, cAttributeNames[A], Value, IsCompulsorySourceRelationshipAttribute(A), m, *ParamList);
  };
  add(eSourceRelationship_SupplierName, Get(&ISupplierSourceRelationship::GetState_SupplierName, R));
  add(eSourceRelationship_SupplierPartNumber, Get(&ISupplierSourceRelationship::GetState_SupplierPartNumber, R));
  if (!AddParameters) return;
  add(eSourceRelationship_ManufacturerName, Get(&ISupplierSourceRelationship::GetState_ManufacturerName, R));
  add(eSourceRelationship_ManufacturerPartNumber,
      Get(&ISupplierSourceRelationship::GetState_ManufacturerPartNumber, R));
  add(eSourceRelationship_RoHS, Get(&ISupplierSourceRelationship::GetState_RoHS, R));
  add(eSourceRelationship_Description, Get(&ISupplierSourceRelationship::GetState_Description, R));
  add(eSourceRelationship_Category, Get(&ISupplierSourceRelationship::GetState_Category, R));
  int32_t stock = Get(&ISupplierSourceRelationship::GetState_QuantityInStock, R);
  // A negative stock is left out, while 0 is written as "0".
  if (stock >= 0) add(eSourceRelationship_Stock, classlib::IntToStr(stock));
  add(eSourceRelationship_Pricing, GetPricingParameterValueForSourceRelationship(R));
  int32_t count = Get(&ISupplierSourceRelationship::GetState_ParametersCount, R);
  for (int32_t k = 0; k < count; ++k) {
    IPtr<IItemParameter> p;
    OleCheck(R->GetState_ParameterAt(k, p));
    if (!p) continue;
    std::string name, value;
    OleCheck(p->GetState_Name(name));
    OleCheck(p->GetState_Value(value));
    // Keeps a supplier's own parameter from posing as part of a link, such as one named "Supplier
    // 1", which would upset the later search by name.
    if (name.empty() || IsReservedName(name)) continue;
    AddAttribute(I, name, value, false, m, *ParamList);
  }
}

// Takes the first free number n from 1 and adds a URL and a description entry for it, both holding
// the address. An address found on the way adds nothing. With ComponentLink1URL in use for another
// address, the new names begin with ComponentLink2. The component is searched but not ParamList,
// so one data sheet must be written before the next is encoded.
void GetEncodedParametersForDataSheet(const std::string& DataSheetURL, TEncodedParameterList* ParamList,
                                      ISch_Component* ASchComponent) {
  if (!ParamList || !ASchComponent) return;
  int32_t n = 1;
  for (;; ++n) {
    IPtr<ISch_Parameter> p = sch::FindParameterByName(ASchComponent, classlib::Format("ComponentLink%dURL", {n}));
    if (!p) break;
    if (SameText(Text(p.Get()), DataSheetURL)) return;
  }
  ParamList->SetState_AddEncodedParameter(classlib::Format("ComponentLink%dURL", {n}), DataSheetURL, false);
  ParamList->SetState_AddEncodedParameter(classlib::Format("ComponentLink%dDescription", {n}), DataSheetURL, false);
}

void AddDataSheetToSchComponent(const std::string& DataSheetURL, ISch_Component* ASchComponent) {
  if (!ASchComponent || DataSheetURL.empty()) return;
  TEncodedParameterList list;
  GetEncodedParametersForDataSheet(DataSheetURL, &list, ASchComponent);
  WriteList(list, ASchComponent);
}

// Returns the index of the slot the link was written to, or -1 when an argument is nil or the
// supplier name or part number is blank, since the link could not be found again without them.
int32_t AddSourceRelationshipToSchComponent(ISupplierSourceRelationship* R, ISch_Component* C, bool AddParameters) {
  if (!R || !C) return -1;
  std::string supplier = Get(&ISupplierSourceRelationship::GetState_SupplierName, R);
  std::string part = Get(&ISupplierSourceRelationship::GetState_SupplierPartNumber, R);
  if (classlib::Trim(supplier).empty() || classlib::Trim(part).empty()) return -1;
  // Every slot before the free one holds a parameter of its own, so the search ends.
  for (int32_t q = 0;; ++q) {
    IPtr<ISch_Parameter> s = sch::FindParameterByName(C, EncodeSupplierNameParameterName(q));
    IPtr<ISch_Parameter> p = sch::FindParameterByName(C, EncodeSupplierPartNumberParameterName(q));
    // Both parameters must be missing for a slot to be free. A slot with one of them, or with
    // another supplier's pair, is passed over. A slot with the same pair is used again, so adding
    // a link twice refreshes it.
    bool free = !s && !p;
    bool same = s && p && SameText(Text(s.Get()), classlib::Trim(supplier)) && SameText(Text(p.Get()), classlib::Trim(part));
    if (!free && !same) continue;
    TEncodedParameterList list;
    GetEncodedParametersForSourceRelationship(q, R, &list, AddParameters);
    for (const auto& e : list.Items()) {
      // Some names carry no link number, such as "Description" without a preference. They are not
      // the link's own, and a parameter already there under such a name keeps its value.
      bool own = IsEncodedParameterForSourceRelationship(q, e->Name);
      IPtr<ISch_Parameter> existing = sch::FindParameterByName(C, e->Name);
      if (existing && !own) continue;
      // The link's own parameters are made with name and value read-only, as the name is what ties
      // them to the link. Others stay editable.
      if (!existing) existing = NewParameter(C, !e->Visible, own ? sch::eReadOnly_NameAndValue : sch::eReadOnly_None);
      Write(existing.Get(), *e);
    }
    if (AddParameters) {
      int32_t docs = Get(&ISupplierSourceRelationship::GetState_SupportingDocumentCount, R);
      for (int32_t d = 0; d < docs; ++d) {
        std::string url;
        OleCheck(R->GetState_SupportingDocumentId(d, url));
        url = classlib::Trim(url);
        if (IsWebAddress(url)) AddDataSheetToSchComponent(url, C);
      }
    }
    return q;
  }
}

// Removes link AIndex and moves later links down by one. When no parameter belongs to that index,
// it returns before any renumbering, so the other links keep their numbers.
void RemoveSourceRelationshipFromSchComponent(ISch_Component* C, int32_t AIndex) {
  if (!C) return;
  std::vector<IPtr<ISch_Parameter>> gone = LinkParameters(C, AIndex);
  if (gone.empty()) return;
  for (IPtr<ISch_Parameter>& p : gone) {
    // The parameter leaves the component before it is destroyed, because DestroySchParameter drops
    // the reference that this call needs.
    OleCheck(C->RemoveSchObject(p.Get()));
    sch::DestroySchParameter(p);
  }
  // Goes upwards so that the slot k - 1 is already empty when link k moves into it. After removing
  // index 0, "Supplier 2" becomes "Supplier 1", then "Supplier 3" becomes "Supplier 2". The first
  // index without parameters ends the loop.
  for (int32_t k = AIndex + 1;; ++k) {
    std::vector<IPtr<ISch_Parameter>> moved = LinkParameters(C, k);
    if (moved.empty()) break;
    for (IPtr<ISch_Parameter>& p : moved) {
      int32_t saved = 0;
      OleCheck(p->GetState_ReadOnlyState(saved));
      // The link's parameters may have read-only names, so the state is lifted for the renaming
      // and put back afterwards.
      OleCheck(p->SetState_ReadOnlyState(sch::eReadOnly_None));
      OleCheck(p->SetState_Name(ChangeEncodedParameterIndex(Name(p.Get()), k, k - 1)));
      OleCheck(p->SetState_ReadOnlyState(saved));
    }
  }
}

// Encodes parameters that were dragged without a link, so no link number is added. A preference
// supplies the import name and the visibility; without one the name stays and the parameter is not
// visible.
void GetEncodedParametersForSupplierParameters(IDragDropParameters* Parameters, TEncodedParameterList* ParamList) {
  if (!Parameters || !ParamList) return;
  IPtr<ISupplierManager> manager = SupplierManager();
  int32_t count = 0;
  OleCheck(Parameters->ParameterCount(count));
  for (int32_t i = 0; i < count; ++i) {
    IPtr<IItemParameter> p;
    OleCheck(Parameters->GetParameter(i, p));
    if (!p) continue;
    std::string name, value;
    OleCheck(p->GetState_Name(name));
    OleCheck(p->GetState_Value(value));
    // WriteList overwrites by name, so a dragged name belonging to a link or data sheet is skipped
    // before it can replace that parameter.
    if (classlib::Trim(name).empty() || IsReservedName(name)) continue;
    bool visible = false;
    if (IPtr<ISupplierImportParameterPref> pref = Preference(manager.Get(), name)) {
      OleCheck(pref->Get_ImportName(name));
      OleCheck(pref->Get_Visible(visible));
    }
    ParamList->SetState_AddEncodedParameter(name, value, visible);
  }
}

void AddSupplierParametersToSchComponent(IDragDropParameters* ADragDropParameters, ISch_Component* ASchComponent) {
  if (!ADragDropParameters || !ASchComponent) return;
  TEncodedParameterList list;
  GetEncodedParametersForSupplierParameters(ADragDropParameters, &list);
  WriteList(list, ASchComponent);
}

void AddDataSheetsToSchComponent(IDragDropDataSheets* ADragDropDataSheets, ISch_Component* ASchComponent) {
  if (!ADragDropDataSheets || !ASchComponent) return;
  int32_t count = 0;
  OleCheck(ADragDropDataSheets->DataSheetCount(count));
  for (int32_t i = 0; i < count; ++i) {
    std::string url;
    OleCheck(ADragDropDataSheets->GetDataSheetURL(i, url));
    url = classlib::Trim(url);
    // Each address is written before the next is looked up, so one that occurs twice in the
    // dragged list is added once. Entries that are not web addresses, such as file paths, are
    // skipped.
    if (IsWebAddress(url)) AddDataSheetToSchComponent(url, ASchComponent);
  }
}

void AddSourceRelationshipsToSchComponent(IDragDropSupplierSourceRelationships* Dragged, ISch_Component* ASchComponent,
                                          bool AddParameters) {
  if (!Dragged || !ASchComponent) return;
  int32_t count = 0;
  OleCheck(Dragged->SupplierSourceRelationshipCount(count));
  for (int32_t i = 0; i < count; ++i) {
    IPtr<ISupplierSourceRelationship> r;
    OleCheck(Dragged->GetSupplierSourceRelationship(i, r));
    // The index returned is not needed here: a nil relationship, or one without supplier name or
    // part number, is skipped and the rest are still added.
    AddSourceRelationshipToSchComponent(r.Get(), ASchComponent, AddParameters);
  }
}

}  // namespace design
