/*
 * Checks how a supplier link is stored on a schematic component as a set of numbered parameters,
 * and how links are added, found again, removed and renumbered. The naming and pricing functions
 * are tested on plain values. The other tests load a board, pass its component U1 to the functions
 * under test and compare its parameters, as text and in order, with a full expected list. The
 * links and dragged items come from small in-memory classes that implement the supplier
 * interfaces. Link indexes count from 0, while the numbers in parameter names count from 1.
 */
#include "design/supplier_links.h"

#include <gtest/gtest.h>

#include "design/sch_server.h"
#include "host/sch/sch_editor.h"
#include "host/sch/sch_file.h"
#include "rtl/client.h"

namespace design {
namespace {

using classlib::MakeInterfaced;
using classlib::S_OK;

TEST(SupplierLinks, EncodedNames) {
  struct Case {
    std::string (*Encode)(int32_t);
    int32_t I;
    const char* Expected;
  };
  // The number in the name is the index plus one, so stock index 4 gives "Supplier Stock 5". For
  // index -1 the supplier name and part number end in 0, while the manufacturer, stock, unit
  // price, order quantity and currency names become fixed names without a number.
  const Case cases[] = {
      {EncodeSupplierNameParameterName, 0, "Supplier 1"},
      {EncodeSupplierNameParameterName, -1, "Supplier 0"},
      {EncodeSupplierPartNumberParameterName, 1, "Supplier Part Number 2"},
      {EncodeSupplierPartNumberParameterName, -1, "Supplier Part Number 0"},
      {EncodeManufacturerNameParameterName, -1, "DigiKey Manufacturer"},
      {EncodeManufacturerNameParameterName, 0, "Manufacturer 1"},
      {EncodeManufacturerPartNumberParameterName, -1, "DigiKey Manufacturer Part Number"},
      {EncodeSupplierStockParameterName, 4, "Supplier Stock 5"},
      {EncodeSupplierStockParameterName, -1, "DigiKey Stock"},
      {EncodeSupplierUnitPriceParameterName, -1, "DigiKey Unit Price"},
      {EncodeSupplierSubtotalParameterName, 2, "Supplier Subtotal 3"},
      {EncodeSupplierOrderQtyParameterName, -1, "DigiKey Order Qty"},
      {EncodeSupplierCurrencyParameterName, 2, "Supplier Currency 3"},
      {EncodeSupplierCurrencyParameterName, -1, "DigiKey Currency"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Encode(c.I), c.Expected) << c.Expected;

  struct Decode {
    int32_t (*Fn)(const std::string&);
    const char* Name;
    int32_t Expected;
  };
  // Decoding takes one from the number in the name and ignores case and the amount of space:
  // "supplier   12" gives 11. A name of another kind also gives -1, the same as a number of 0, so
  // the result alone does not tell these two apart.
  const Decode decodes[] = {
      {DecodeSupplierNameParameterName, "Supplier 1", 0},
      {DecodeSupplierNameParameterName, "supplier   12", 11},
      {DecodeSupplierNameParameterName, "Supplier x", -1},  // no number counts as 0
      {DecodeSupplierNameParameterName, "Supplier Part Number 1", -1},
      {DecodeSupplierNameParameterName, "Manufacturer 1", -1},
      {DecodeSupplierPartNumberParameterName, "Supplier Part Number 3", 2},
      {DecodeSupplierPartNumberParameterName, "Supplier 3", -1},
      {DecodeSupplierCurrencyParameterName, "Supplier Currency 3", 2},
      {DecodeSupplierCurrencyParameterName, "Supplier Currency3", 2},
      {DecodeParameterForSourceRelationship, "Supplier Part Number 2", 1},
      {DecodeParameterForSourceRelationship, "Supplier 4", 3},
      {DecodeParameterForSourceRelationship, "Manufacturer", -1},
  };
  for (const Decode& d : decodes) EXPECT_EQ(d.Fn(d.Name), d.Expected) << d.Name;

  // The arguments are the name, the index to replace and the new index. Number 3 is index 2, so it
  // matches and becomes index 1, written as 2.
  EXPECT_EQ(ChangeEncodedParameterIndex("Supplier Part Number 3", 2, 1), "Supplier Part Number 2");
  // The name is built anew on a match, which is why the double space shrinks to one.
  EXPECT_EQ(ChangeEncodedParameterIndex("Supplier  3", 2, 1), "Supplier 2");
  // Number 3 is index 2 and not 1, so the name comes back unchanged, as does a name without a link
  // number in the next check.
  EXPECT_EQ(ChangeEncodedParameterIndex("Supplier 3", 1, 0), "Supplier 3");
  EXPECT_EQ(ChangeEncodedParameterIndex("Stock", 0, 1), "Stock");
  EXPECT_TRUE(IsCompulsorySourceRelationshipAttribute(eSourceRelationship_SupplierPartNumber));
  EXPECT_FALSE(IsCompulsorySourceRelationshipAttribute(eSourceRelationship_ManufacturerName));
  EXPECT_EQ(SourceRelationshipAttributeName(eSourceRelationship_Stock), "Stock");
  EXPECT_EQ(SourceRelationshipAttributeName(9), "");
  EXPECT_FALSE(IsEncodedParameterForSourceRelationship(-1, ""));
  EXPECT_EQ(GetEncodedParameterName("Tolerance", 1), "Tolerance 2");  // no supplier manager here
}

// A name and value fixed at construction, used for the parameters of both a relationship and a
// dragged object.
class TItemParameter : public classlib::TInterfacedObject, public IItemParameter {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IItemParameter)
 public:
  TItemParameter(std::string AName, std::string AValue) : FName(std::move(AName)), FValue(std::move(AValue)) {}
  // The comma expression first assigns to the caller's variable and then returns S_OK. The getters
  // of the classes below use the same form.
  HRESULT GetState_Name(std::string& R) override { return R = FName, S_OK; }
  HRESULT GetState_Value(std::string& R) override { return R = FValue, S_OK; }

 private:
  std::string FName, FValue;
};

// A supplier's answer for one part.
class TRelationship : public classlib::TInterfacedObject, public ISupplierSourceRelationship {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ISourceRelationship, ISupplierSourceRelationship)
 public:
  // Public so that a test can fill them in directly. The getters read them on every call, so a
  // test may change a link between two calls, as PricingText does with its prices.
  std::string Supplier, Part, Manufacturer, MPN, RoHS, Description, Category, Currency = "USD";
  // The same value that the stub supplier reports when an answer gives no stock.
  int32_t Stock = -1;
  // Break quantity first, unit price second.
  std::vector<std::pair<int32_t, double>> Prices;
  std::vector<std::pair<std::string, std::string>> Parameters;
  std::vector<std::string> Documents;

  HRESULT GetState_SupplierName(std::string& R) override { return R = Supplier, S_OK; }
  HRESULT GetState_SupplierPartNumber(std::string& R) override { return R = Part, S_OK; }
  HRESULT GetState_ManufacturerName(std::string& R) override { return R = Manufacturer, S_OK; }
  HRESULT GetState_ManufacturerPartNumber(std::string& R) override { return R = MPN, S_OK; }
  HRESULT GetState_RoHS(std::string& R) override { return R = RoHS, S_OK; }
  HRESULT GetState_SupportingDocumentCount(int32_t& R) override { return R = static_cast<int32_t>(Documents.size()), S_OK; }
  // An index outside the list makes at() throw instead of returning a failure code, so code under
  // test has to stay below the count it was given.
  HRESULT GetState_SupportingDocumentId(int32_t I, std::string& R) override { return R = Documents.at(I), S_OK; }
  HRESULT GetState_Description(std::string& R) override { return R = Description, S_OK; }
  HRESULT GetState_Category(std::string& R) override { return R = Category, S_OK; }
  HRESULT GetState_UnitPriceCount(int32_t& R) override { return R = static_cast<int32_t>(Prices.size()), S_OK; }
  HRESULT GetState_UnitPrice(int32_t I, double& R) override { return R = Prices.at(I).second, S_OK; }
  HRESULT GetState_BreakQuantity(int32_t I, int32_t& R) override { return R = Prices.at(I).first, S_OK; }
  // Gives 0 for any quantity. The pricing text still comes out right in these tests, because it is
  // built from the breaks and their prices.
  HRESULT GetState_UnitPriceForQuantity(int32_t, double& R) override { return R = 0, S_OK; }
  HRESULT GetState_QuantityInStock(int32_t& R) override { return R = Stock, S_OK; }
  HRESULT GetState_ParametersCount(int32_t& R) override { return R = static_cast<int32_t>(Parameters.size()), S_OK; }
  HRESULT GetState_ParameterAt(int32_t I, IPtr<IItemParameter>& R) override {
    // Makes a new object with copies of the two strings on each call, so the caller's parameter
    // does not depend on this list afterwards.
    R = MakeInterfaced<TItemParameter>(Parameters.at(I).first, Parameters.at(I).second);
    return S_OK;
  }
  // Finds nothing by name, so the parameters a test expects on the component can only have been
  // read by count and index.
  HRESULT GetState_ParameterByName(const std::string&, IPtr<IItemParameter>& R) override { return R = nullptr, S_OK; }
  HRESULT GetState_ProductPhotoURL(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetState_PreviewHTML(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetState_Currency(std::string& R) override { return R = Currency, S_OK; }
};

// The result is reference counted. In a call such as Link("Stub", "S-2").Get() the temporary lives
// until the end of the full expression, which is long enough for the function called but not for a
// pointer kept beyond it.
IPtr<TRelationship> Link(const char* Supplier, const char* Part) {
  auto r = MakeInterfaced<TRelationship>();
  r->Supplier = Supplier;
  r->Part = Part;
  return r;
}

TEST(SupplierLinks, PricingText) {
  auto r = Link("Stub", "S-1");
  EXPECT_EQ(GetPricingParameterValueForSourceRelationship(r.Get()), "");  // no breaks: no currency either
  r->Prices = {{1, 0.1}, {10, 0.085}, {100, 0.05}};
  // Each break is written as quantity=price, the breaks are joined by a comma and a space, and the
  // currency follows once at the end.
  EXPECT_EQ(GetPricingParameterValueForSourceRelationship(r.Get()), "1=0.1, 10=0.085, 100=0.05 (USD)");
  EXPECT_EQ(GetPricingParameterValueForSourceRelationship(nullptr), "");
}

// Component U1 of the schematic fixture, with the stand-in schematic editor running.
class SupplierLinksInAComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::SetClient(FClient.Get());
    schhost::AddSchematicEditor(*FClient);
    FFile = schhost::LoadSchematic(QUILL_TEST_DATA "/design/sch/board.qsch");
    FU1 = FFile.Get<sch::ISch_Component>("U1");
  }
  // Runs before the fixture's members are destroyed, so the global client is unset while FClient
  // still holds the object.
  void TearDown() override { rtl::SetClient(nullptr); }

  // "Name=Text" of U1's parameters, in order, with "*" after a hidden one and the read-only state.
  std::vector<std::string> Parameters() {
    std::vector<std::string> r;
    // The component's own order is kept, so comparing whole lists also checks where a new
    // parameter is placed.
    for (auto& p : sch::AllParameterObjects(FU1.Get())) {
      std::string name, text;
      bool hidden = false;
      int32_t ro = 0;
      p->GetState_Name(name);
      p->GetState_Text(text);
      p->GetState_IsHidden(hidden);
      p->GetState_ReadOnlyState(ro);
      // A hidden parameter with read-only state 3 reads "Supplier 1=Stub * ro3". State 0 adds
      // nothing, so a line without "ro" has that state.
      r.push_back(name + "=" + text + (hidden ? " *" : "") + (ro ? " ro" + std::to_string(ro) : ""));
    }
    return r;
  }

  // Declared first and so destroyed last, after the component and the file that were loaded with
  // this client running.
  IPtr<host::TClient> FClient = MakeInterfaced<host::TClient>();
  schhost::TSchematic FFile;
  IPtr<sch::ISch_Component> FU1;
};

TEST_F(SupplierLinksInAComponent, TwoLinksAndADataSheet) {
  auto a = Link("Stub", "S-1");
  a->Manufacturer = "Acme";
  a->MPN = "R10K";
  a->RoHS = "Yes";
  // The outer spaces are there to be trimmed: the parameter is expected as "Resistor".
  a->Description = " Resistor ";
  a->Stock = 5;
  a->Prices = {{1, 0.1}, {10, 0.08}};
  // Of these four only Tolerance may reach the component. "Supplier 2" and "ComponentLink1URL" are
  // names the link functions write themselves, and taking them over would fake a second link or a
  // data sheet. The parameter without a value is left out.
  a->Parameters = {{"Tolerance", "1%"}, {"Supplier 2", "forged"}, {"ComponentLink1URL", "http://forged"},
                   {"Empty", ""}};
  // Only the web address may become a data sheet; the file and script addresses are dropped.
  a->Documents = {"https://acme.example/r10k.pdf", "file:///etc/passwd", "javascript:alert(1)"};
  // The result is the index of the link, so 0 stands for the parameters numbered 1.
  EXPECT_EQ(AddSourceRelationshipToSchComponent(a.Get(), FU1.Get(), true), 0);
  EXPECT_EQ(AddSourceRelationshipToSchComponent(Link("Stub", "S-2").Get(), FU1.Get(), false), 1);
  // "Value" was on U1 before. Supplier name and part number identify a link and are read-only as
  // well as hidden; the other added parameters are hidden only.
  const std::vector<std::string> expected = {
      "Value=10k",
      "Supplier 1=Stub * ro3",
      "Supplier Part Number 1=S-1 * ro3",
      "Manufacturer=Acme *",
      "Manufacturer Part Number=R10K *",
      "RoHS=Yes *",
      "Description=Resistor *",
      "Stock=5 *",
      "Pricing=1=0.1, 10=0.08 (USD) *",
      "Tolerance=1% *",
      "ComponentLink1URL=https://acme.example/r10k.pdf *",
      "ComponentLink1Description=https://acme.example/r10k.pdf *",
      "Supplier 2=Stub * ro3",
      "Supplier Part Number 2=S-2 * ro3",
  };
  EXPECT_EQ(Parameters(), expected);

  // The same link again goes to its own slot; the data sheet is there already.
  EXPECT_EQ(AddSourceRelationshipToSchComponent(a.Get(), FU1.Get(), true), 0);
  EXPECT_EQ(AddSourceRelationshipToSchComponent(Link("Stub", "S-2").Get(), FU1.Get(), false), 1);
  // A link is recognised by its supplier and part number, so adding both again leaves the same 14
  // parameters in the same order.
  EXPECT_EQ(Parameters(), expected);
  // A second data sheet takes the next number.
  AddDataSheetToSchComponent("https://acme.example/r10k-2.pdf", FU1.Get());
  // A data sheet takes two parameters, the address and its description, so 14 become 16 and the
  // new address stands at index 14.
  EXPECT_EQ(Parameters().size(), expected.size() + 2);
  EXPECT_EQ(Parameters()[expected.size()], "ComponentLink2URL=https://acme.example/r10k-2.pdf *");
}

TEST_F(SupplierLinksInAComponent, LinksWithoutSupplierOrPartAreRefused) {
  EXPECT_EQ(AddSourceRelationshipToSchComponent(Link("", "S-1").Get(), FU1.Get(), true), -1);
  // A part number of nothing but a space counts as missing.
  EXPECT_EQ(AddSourceRelationshipToSchComponent(Link("Stub", " ").Get(), FU1.Get(), true), -1);
  EXPECT_EQ(AddSourceRelationshipToSchComponent(nullptr, FU1.Get(), true), -1);
  EXPECT_EQ(AddSourceRelationshipToSchComponent(Link("Stub", "S-1").Get(), nullptr, true), -1);
  // A refused link returns -1 and must leave nothing behind, not even a supplier name without its
  // part number.
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"Value=10k"}));
}

TEST_F(SupplierLinksInAComponent, RemovingALinkMovesTheLaterOnesDown) {
  // Link 0 of links 0, 1 and 2.
  for (const char* part : {"S-1", "S-2", "S-3"}) AddSourceRelationshipToSchComponent(Link("Stub", part).Get(), FU1.Get(), false);
  // Index 0 is number 1. Its two parameters go, and numbers 2 and 3 become 1 and 2, so the
  // numbering has no gap and S-2 is now link 0.
  RemoveSourceRelationshipFromSchComponent(FU1.Get(), 0);
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"Value=10k", "Supplier 1=Stub * ro3", "Supplier Part Number 1=S-2 * ro3",
                                                    "Supplier 2=Stub * ro3", "Supplier Part Number 2=S-3 * ro3"}));
  // Link 1 of links 0 and 1, then link 0 of link 0; a link that is not there changes nothing.
  RemoveSourceRelationshipFromSchComponent(FU1.Get(), 1);
  // Link 1 was the last one, so nothing had to be renumbered.
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"Value=10k", "Supplier 1=Stub * ro3", "Supplier Part Number 1=S-2 * ro3"}));
  RemoveSourceRelationshipFromSchComponent(FU1.Get(), 3);
  RemoveSourceRelationshipFromSchComponent(FU1.Get(), 0);
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"Value=10k"}));
  RemoveSourceRelationshipFromSchComponent(FU1.Get(), 0);
  RemoveSourceRelationshipFromSchComponent(nullptr, 0);
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"Value=10k"}));
}

// What a supplier window drags onto a component.
class TDragged : public classlib::TInterfacedObject,
                 public IDragDropSupplierSourceRelationships,
                 public IDragDropParameters,
                 public IDragDropDataSheets {
  // One object answers for all three kinds of dragged content, so a test can hand the same pointer
  // to each of the functions that add them.
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IDragDropSupplierSourceRelationships, IDragDropParameters,
                          IDragDropDataSheets)
 public:
  // Holds references, so the links stay alive as long as the dragged object does.
  std::vector<IPtr<TRelationship>> Links;
  std::vector<std::pair<std::string, std::string>> Parameters;
  std::vector<std::string> Sheets;
  HRESULT GetSupplierSourceRelationship(int32_t I, IPtr<ISupplierSourceRelationship>& R) override {
    return R = Links.at(I).Get(), S_OK;
  }
  HRESULT SupplierSourceRelationshipCount(int32_t& R) override { return R = static_cast<int32_t>(Links.size()), S_OK; }
  HRESULT GetParameter(int32_t I, IPtr<IItemParameter>& R) override {
    R = MakeInterfaced<TItemParameter>(Parameters.at(I).first, Parameters.at(I).second);
    return S_OK;
  }
  HRESULT ParameterCount(int32_t& R) override { return R = static_cast<int32_t>(Parameters.size()), S_OK; }
  HRESULT GetDataSheetURL(int32_t I, std::string& R) override { return R = Sheets.at(I), S_OK; }
  HRESULT DataSheetCount(int32_t& R) override { return R = static_cast<int32_t>(Sheets.size()), S_OK; }
};

TEST_F(SupplierLinksInAComponent, DraggedLinksParametersAndDataSheets) {
  auto dragged = MakeInterfaced<TDragged>();
  // The third link repeats the first and must find its slot again, leaving two links and not
  // three.
  dragged->Links = {Link("Stub", "S-1"), Link("Stub", "S-2"), Link("Stub", "S-1")};
  // "Value" is already on U1 and is overwritten in its place, while Tolerance is added at the end.
  // The numbered supplier name, the ComponentLink name and the blank name are skipped.
  dragged->Parameters = {{"Tolerance", "1%"}, {"Value", "22k"}, {"Supplier Part Number 3", "forged"},
                         {"ComponentLink7Description", "forged"}, {" ", "x"}};
  // The file address is refused without using up a number, so the third entry becomes
  // ComponentLink2, with its spaces trimmed.
  dragged->Sheets = {"https://acme.example/a.pdf", "file:///etc/passwd", " http://acme.example/b.pdf "};
  AddSourceRelationshipsToSchComponent(dragged.Get(), FU1.Get(), false);
  // Without a supplier manager a parameter keeps its name and is hidden; an existing one is overwritten.
  AddSupplierParametersToSchComponent(dragged.Get(), FU1.Get());
  // Called twice on purpose: the second call finds both addresses on the component and adds
  // nothing.
  AddDataSheetsToSchComponent(dragged.Get(), FU1.Get());
  AddDataSheetsToSchComponent(dragged.Get(), FU1.Get());
  EXPECT_EQ(Parameters(), (std::vector<std::string>{
                              "Value=22k",
                              "Supplier 1=Stub * ro3",
                              "Supplier Part Number 1=S-1 * ro3",
                              "Supplier 2=Stub * ro3",
                              "Supplier Part Number 2=S-2 * ro3",
                              "Tolerance=1% *",
                              "ComponentLink1URL=https://acme.example/a.pdf *",
                              "ComponentLink1Description=https://acme.example/a.pdf *",
                              "ComponentLink2URL=http://acme.example/b.pdf *",
                              "ComponentLink2Description=http://acme.example/b.pdf *",
                          }));
  TEncodedParameterList list;
  // A null on either side is accepted and leaves the list empty.
  GetEncodedParametersForSupplierParameters(nullptr, &list);
  GetEncodedParametersForSupplierParameters(dragged.Get(), nullptr);
  EXPECT_TRUE(list.Items().empty());
  AddSupplierParametersToSchComponent(dragged.Get(), nullptr);
  AddDataSheetsToSchComponent(nullptr, FU1.Get());
  AddSourceRelationshipsToSchComponent(nullptr, FU1.Get(), true);
  // Still the 10 from above: Value, two links of 2 parameters, Tolerance and two data sheets of 2.
  // The calls with a null pointer changed nothing.
  EXPECT_EQ(Parameters().size(), 10u);
}

}  // namespace
}  // namespace design
