// The supplier "Stub"'s answer reader: any text gives relationships with a part number, whose every
// attribute can be read, or EStubAnswerError.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/cobbleton/stub_supplier.h"

// Runs ParseStubAnswer on the input and walks the relationships it returns, aborting at the first
// broken promise. EStubAnswerError is an accepted outcome, while another kind of exception would
// escape and end the run. The pricing helper is called last for each relationship and its result
// is dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  classlib::IPtr<design::TSupplierSearchResults> results;
  try {
    results = cobbleton::ParseStubAnswer(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  } catch (const cobbleton::EStubAnswerError&) {
    return 0;
  }
  for (int i = 0; i < results->Count(); ++i) {
    classlib::IPtr<design::ISupplierSourceRelationship> r;
    if (results->GetSupplierSourceRelationship(i, r) != classlib::S_OK || !r) std::abort();
    std::string part;
    r->GetState_SupplierPartNumber(part);
    if (part.empty()) std::abort();
    int32_t prices = 0, quantity = 0;
    double price = 0;
    r->GetState_UnitPriceCount(prices);
    for (int32_t k = 0; k < prices; ++k) {
      if (r->GetState_BreakQuantity(k, quantity) != classlib::S_OK || quantity < 1) std::abort();
      // Negated so that a NaN price aborts as well; price < 0 would let it through.
      if (r->GetState_UnitPrice(k, price) != classlib::S_OK || !(price >= 0)) std::abort();
    }
    design::GetPricingParameterValueForSourceRelationship(r.Get());
  }
  return 0;
}
