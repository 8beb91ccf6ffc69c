#pragma once
// The flash-writer interfaces of the host's processor drivers. The module calls only some operations of
// the writer; the others keep their places, under names of our own, as the drivers define them. The interface table is flash_writer_interfaces.def.

#include <cstdint>
#include <string>

#include "rtl/device_interfaces.h"
#include "rtl/workspace_interfaces.h"

namespace rtl {

// A flash region as a writer describes it; the module reads only the start address.
struct TFlashRegion {
  uint32_t Kind = 0;
  uint32_t StartAddress = 0;
  uint32_t Size = 0;
  uint32_t Flags = 0;
};

}  // namespace rtl

// clang-format off
// Values hold one byte each; an index past the last value reads 0.
#define QL_IDataChunkImage_METHODS(M) \
  M(GetAddress, (uint32_t& Address)) \
  M(SetAddress, (uint32_t Address)) \
  M(GetSize, (uint32_t& Size)) \
  M(SetSize, (uint32_t Size)) \
  M(GetValue, (uint32_t Index, uint32_t& Value)) \
  M(EnsureSize, (uint32_t Count, int32_t Unused))

#define QL_IRemoteExecuteBaseDriver_METHODS(M) \
  M(RemoteOperation1, ()) M(RemoteOperation2, ()) M(RemoteOperation3, ()) M(RemoteOperation4, ()) \
  M(RemoteOperation5, ()) M(RemoteOperation6, ()) M(RemoteOperation7, ()) M(RemoteOperation8, ()) \
  M(RemoteOperation9, ()) M(RemoteOperation10, ()) M(RemoteOperation11, ()) M(RemoteOperation12, ()) \
  M(RemoteOperation13, ()) M(RemoteOperation14, ()) M(RemoteOperation15, ()) M(RemoteOperation16, ())

// WriteImage's Code is 0 on success.
#define QL_IFlashWriter_METHODS(M) \
  M(Open, (int32_t& Unused)) \
  M(Close, (int32_t& Unused)) \
  M(WriteImage, (int32_t A, IDataChunkImage* Image, int32_t B, int32_t C, int32_t D, int32_t E, int32_t& Code)) \
  M(FlashOperation4, ()) M(FlashOperation5, ()) M(FlashOperation6, ()) M(FlashOperation7, ()) \
  M(FlashOperation8, ()) \
  M(GetRegionCount, (int32_t& Count)) \
  M(FlashOperation10, ()) M(FlashOperation11, ()) M(FlashOperation12, ()) \
  M(GetRegion, (int32_t Index, TFlashRegion& Region)) \
  M(FlashOperation14, ()) M(FlashOperation15, ()) M(FlashOperation16, ())
// clang-format on

#define QL_INTERFACE_TABLE "rtl/flash_writer_interfaces.def"
#include "rtl/declare_interfaces.inc"
#undef QL_INTERFACE_TABLE
