#pragma once
// Where a key of the host's option storage stands in the file the host keeps it in, so that what the module
// says about a stored value can name its line, as a compiler names the line of an error. Our own interface,
// beside IOptionsStorage on the same object: a host whose storage does not offer it gives no lines, and the
// module then names the file and the section alone.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"

namespace rtl {

class IOptionsStorageLines : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{F4485704-2EBF-4AFE-A29D-0F7EF37F7208}")
  // The line (1 for the first) of the key in the storage's file (IOptionsStorage::GetFileName); 0 when it
  // stands on none there, such as a key written since the file was read.
  virtual classlib::HRESULT GetParameterLine(const std::string& ASection, const std::string& AName,
                                             int32_t& Result) = 0;
};

}  // namespace rtl
