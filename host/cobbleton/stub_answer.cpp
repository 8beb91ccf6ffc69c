// The answer reader of the supplier "Stub".

#include <vector>

#include "classlib/sysutils.h"
#include "host/cobbleton/stub_supplier.h"
#include "rtl/parameter_list.h"

namespace cobbleton {

using classlib::S_OK;
using design::IItemParameter;

// Thrown by ParseStubAnswer for the first line it cannot read, with the origin and the line number
// in its text.
QL_DEFINE_CLASS(EStubAnswerError, Exception)

namespace {

// A name and value pair that does not change once made. ParseStubAnswer makes one for each item
// whose name it has no field for.
class TItemParameter : public classlib::TInterfacedObject, public IItemParameter {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IItemParameter)
 public:
  TItemParameter(std::string AName, std::string AValue) : FName(std::move(AName)), FValue(std::move(AValue)) {}
  HRESULT GetState_Name(std::string& Result) override { return Give(FName, Result); }
  HRESULT GetState_Value(std::string& Result) override { return Give(FValue, Result); }

 private:
  static HRESULT Give(const std::string& V, std::string& Result) {
    Result = V;
    return S_OK;
  }
  std::string FName, FValue;
};

// One step of the price list: UnitPrice holds from Quantity pieces up to the next larger break.
// ParseStubAnswer lets in only a Quantity of 1 or more and a UnitPrice of 0 or more.
struct TPriceBreak {
  int32_t Quantity;
  double UnitPrice;
};

// One line of the answer. ParseStubAnswer fills the public fields directly, and afterwards callers
// read them through the interface getters. A getter that takes an index sets its result to empty,
// 0 or null before the lookup, so a bad index leaves no old value in it.
class TRelationship : public classlib::TInterfacedObject, public design::ISupplierSourceRelationship {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::ISupplierSourceRelationship,
                          design::ISourceRelationship)
 public:
  std::string Supplier = cStubSupplierName, PartNumber, Manufacturer, ManufacturerPartNumber, RoHS, Description,
              Category, Currency, Photo, Preview;
  // Stays -1 when the line has no Stock item. The parser refuses negative numbers, so -1 cannot be
  // mistaken for a count that the server sent.
  int32_t Stock = -1;
  std::vector<TPriceBreak> Prices;
  std::vector<std::string> Datasheets;
  std::vector<IPtr<IItemParameter>> Parameters;

  HRESULT GetState_SupplierName(std::string& R) override { return Give(Supplier, R); }
  HRESULT GetState_SupplierPartNumber(std::string& R) override { return Give(PartNumber, R); }
  HRESULT GetState_ManufacturerName(std::string& R) override { return Give(Manufacturer, R); }
  HRESULT GetState_ManufacturerPartNumber(std::string& R) override { return Give(ManufacturerPartNumber, R); }
  HRESULT GetState_RoHS(std::string& R) override { return Give(RoHS, R); }
  HRESULT GetState_SupportingDocumentCount(int32_t& R) override { return Give(Count(Datasheets), R); }
  HRESULT GetState_SupportingDocumentId(int32_t I, std::string& R) override {
    R.clear();
    return classlib::SafeCall([&] { R = Datasheets.at(Index(I, Datasheets)); });
  }
  HRESULT GetState_Description(std::string& R) override { return Give(Description, R); }
  HRESULT GetState_Category(std::string& R) override { return Give(Category, R); }
  HRESULT GetState_UnitPriceCount(int32_t& R) override { return Give(Count(Prices), R); }
  HRESULT GetState_UnitPrice(int32_t I, double& R) override {
    R = 0;
    return classlib::SafeCall([&] { R = Prices.at(Index(I, Prices)).UnitPrice; });
  }
  HRESULT GetState_BreakQuantity(int32_t I, int32_t& R) override {
    R = 0;
    return classlib::SafeCall([&] { R = Prices.at(Index(I, Prices)).Quantity; });
  }
  // The price of the largest break that the quantity reaches; 0 below the first.
  HRESULT GetState_UnitPriceForQuantity(int32_t Quantity, double& R) override {
    R = 0;
    // Starts below every quantity the parser admits, so the first break reached is taken. The
    // breaks may stand in any order, and of two with the same quantity the first wins. With 1:0.10
    // and 100:0.05, a quantity of 99 gives 0.10, 100 gives 0.05 and 0 gives 0.
    int32_t best = -1;
    for (const TPriceBreak& b : Prices)
      if (b.Quantity <= Quantity && b.Quantity > best) {
        best = b.Quantity;
        R = b.UnitPrice;
      }
    return S_OK;
  }
  HRESULT GetState_QuantityInStock(int32_t& R) override { return Give(Stock, R); }
  HRESULT GetState_ParametersCount(int32_t& R) override { return Give(Count(Parameters), R); }
  HRESULT GetState_ParameterAt(int32_t I, IPtr<IItemParameter>& R) override {
    R = nullptr;
    return classlib::SafeCall([&] { R = Parameters.at(Index(I, Parameters)); });
  }
  HRESULT GetState_ParameterByName(const std::string& Name, IPtr<IItemParameter>& R) override {
    R = nullptr;
    // The first parameter with the name wins. When there is none the result is still S_OK with a
    // null R, so a caller has to test R and not just the HRESULT.
    for (const auto& p : Parameters) {
      std::string n;
      p->GetState_Name(n);
      if (classlib::SameText(n, Name)) {
        R = p;
        break;
      }
    }
    return S_OK;
  }
  HRESULT GetState_ProductPhotoURL(std::string& R) override { return Give(Photo, R); }
  HRESULT GetState_PreviewHTML(std::string& R) override { return Give(Preview, R); }
  HRESULT GetState_Currency(std::string& R) override { return Give(Currency, R); }

 private:
  template <class T>
  static HRESULT Give(const T& V, T& R) {
    R = V;
    return S_OK;
  }
  template <class V>
  static int32_t Count(const V& v) {
    return static_cast<int32_t>(v.size());
  }
  template <class V>
  static size_t Index(int32_t I, const V& v) {
    // Checked ahead of at(), so that a bad index raises EListError with the index in its text and
    // not std::out_of_range.
    if (I < 0 || static_cast<size_t>(I) >= v.size())
      throw classlib::EListError("List index out of bounds (" + std::to_string(I) + ")");
    return static_cast<size_t>(I);
  }
};

}  // namespace

// Reads the text line by line into one relationship each. The first bad line throws, and since the
// results are local, a caller gets either the whole answer or none of it.
IPtr<design::TSupplierSearchResults> ParseStubAnswer(const std::string& Text, const std::string& Origin) {
  auto results = classlib::MakeInterfaced<design::TSupplierSearchResults>();
  size_t start = 0;
  int line = 0;
  // A start equal to the size is still a valid, empty last row. For "A=1\n" the first row ends at
  // 3 and start becomes 4, the size; the second row is then empty and ends the loop. An empty text
  // likewise gives results without entries.
  while (start <= Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string_view row(Text.data() + start, end - start);
    start = end + 1;
    // Counted before blank lines are skipped, so the number in an error matches the line in the
    // text.
    ++line;
    // With CRLF line ends the last value of the row would otherwise keep the carriage return.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (classlib::Trim(std::string(row)).empty()) {
      if (end == Text.size()) break;
      continue;
    }
    auto fail = [&](const std::string& What) {
      throw EStubAnswerError(Origin + ", line " + std::to_string(line) + ": " + What);
    };
    rtl::TParameterList items;
    items.SetState_FromString(row);
    auto r = classlib::MakeInterfaced<TRelationship>();
    for (int i = 0; i < items.Count(); ++i) {
      const std::string& name = items.Items(i)->Name;
      const std::string& value = items.Items(i)->Value;
      auto is = [&](const char* Key) { return classlib::SameText(name, Key); };
      // The items may come in any order. A repeated single item overwrites the earlier one, while
      // Datasheet, Price and unknown items add up in the order they are read.
      if (is("Supplier Part Number")) r->PartNumber = value;
      else if (is("Manufacturer")) r->Manufacturer = value;
      else if (is("Manufacturer Part Number")) r->ManufacturerPartNumber = value;
      else if (is("RoHS")) r->RoHS = value;
      else if (is("Description")) r->Description = value;
      else if (is("Category")) r->Category = value;
      else if (is("Currency")) r->Currency = value;
      else if (is("Photo")) r->Photo = value;
      else if (is("Preview")) r->Preview = value;
      else if (is("Datasheet")) r->Datasheets.push_back(value);
      else if (is("Stock")) {
        if (!classlib::TryStrToInt(value, r->Stock) || r->Stock < 0)
          fail("Stock \"" + value + "\" is no whole number of 0 or more");
      } else if (is("Price")) {
        // "100:0.05" splits at index 3 into the quantity "100" and the unit price "0.05".
        size_t colon = value.find(':');
        TPriceBreak b{};
        // The price test is written as !(x >= 0) and not x < 0 because it then refuses NaN too,
        // for which both comparisons are false.
        if (colon == std::string::npos || !classlib::TryStrToInt(value.substr(0, colon), b.Quantity) ||
            b.Quantity < 1 || !classlib::TryStrToFloat(value.substr(colon + 1), b.UnitPrice) || !(b.UnitPrice >= 0))
          fail("Price \"" + value + "\" is not quantity:unit price");
        r->Prices.push_back(b);
      } else {
        r->Parameters.push_back(classlib::MakeInterfaced<TItemParameter>(name, value));
      }
    }
    // Can only be tested after the whole row, as the item may stand last. An empty value counts as
    // missing.
    if (r->PartNumber.empty()) fail("no Supplier Part Number");
    results->Add(static_cast<design::ISupplierSourceRelationship*>(r.Get()));
    if (end == Text.size()) break;
  }
  return results;
}

}  // namespace cobbleton
