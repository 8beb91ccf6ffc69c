#pragma once
// The library module's supplier "Stub": a supplier that asks an HTTP server of its settings (libcurl) and
// reads its answer, one relationship per line as a parameter string:
//
//   Supplier Part Number=S-100|Manufacturer=Acme|Manufacturer Part Number=R10K|RoHS=Yes|Stock=120
//     |Currency=EUR|Price=1:0.10|Price=100:0.05|Datasheet=https://...|Tolerance=1%
//
// "Supplier Part Number" is required; "Price" (quantity:unit price) and "Datasheet" may repeat; "Stock"
// is a whole number; "Description", "Category", "Photo" and "Preview" are taken as they are; any other
// item is a parameter of the relationship. Blank lines are skipped.
//
// The server is outside input: only http and https, no redirects, answers up to 1 MiB, a time-out of
// cSupplierTimeoutMS unless the settings give a shorter one, and a request ends as soon as the thread must
// stop. Results, statistics and errors are posted to the asking window (CM_SUPPLIER_*), the payload being
// the relationship, the ISearchStatistics or the ISearchError.

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/exception.h"
#include "design/abstract_supplier.h"

namespace cobbleton {

using classlib::HRESULT;
using classlib::IPtr;

inline constexpr const char* cStubSupplierName = "Stub";
constexpr size_t cStubAnswerLimit = 1u << 20;

using classlib::Exception;
QL_EXCEPTION_CLASS(EStubAnswerError, Exception)

// The settings of the supplier "Stub", which the host's preferences (here qhost and tests) give it.
class IStubSupplierSettings : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{6A1F0C52-8E3B-4D7A-9C15-2B7E4F8A3D61}")
  // Only an http or https address; anything else fails (E_INVALIDARG) and keeps the previous one.
  virtual HRESULT SetState_BaseURL(const std::string& URL) = 0;
  virtual HRESULT GetState_BaseURL(std::string& Result) = 0;
  // Milliseconds; 0, a negative value or one above cSupplierTimeoutMS gives cSupplierTimeoutMS.
  virtual HRESULT SetState_TimeoutMS(int32_t Value) = 0;
};

// Reads an answer; EStubAnswerError "<Origin>, line <n>: <what>" for a line it cannot read.
IPtr<design::TSupplierSearchResults> ParseStubAnswer(const std::string& Text, const std::string& Origin);

// The supplier with its worker started.
IPtr<design::ISupplier> MakeStubSupplier();

}  // namespace cobbleton
