#pragma once
// What scripts see of the design-data library: the layer model with its constants and the TV7_Layer
// record, layer sets under their script names, layer hashes, iterators and utilities.

#include <cstdint>
#include <vector>

#include "script/variant.h"

namespace bindings {

void RegisterDesignBindings();

// A set constant as scripts receive it: the compiler's compact set (from the byte of the lowest member to
// that of the highest), an Integer shifted down by whole bytes when it fits 32 bits, else the engine's
// large-set text.
script::Variant CompactSetConstant(const std::vector<int32_t>& Members);

}  // namespace bindings
