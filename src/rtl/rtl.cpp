#include "rtl/rtl.h"

#include "rtl/parameter_list.h"

namespace rtl {

void Initialize() {}

void Finalize() { ClearParameterCache(); }

}  // namespace rtl
