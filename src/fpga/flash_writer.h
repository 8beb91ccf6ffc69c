#pragma once
// The flash-writer download: a project's "_system_irom.hex" handed to a processor driver that writes its
// own flash, as a data-chunk image.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"
#include "rtl/device_routines.h"
#include "rtl/flash_writer_interfaces.h"

namespace fpga {

struct TDataChunkImage {
  uint32_t StartAddress = 0;
  rtl::TDynamicLongWordArray Values;  // one value per byte
  uint32_t Size = 0;
};

// A copy of an image behind IDataChunkImage; each operation answers a status.
class TDataChunkImageInterface : public classlib::TInterfacedObject, public rtl::IDataChunkImage {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IDataChunkImage)
 public:
  explicit TDataChunkImageInterface(TDataChunkImage Image) : FImage(std::move(Image)) {}
  classlib::HRESULT GetAddress(uint32_t& Address) override;
  classlib::HRESULT SetAddress(uint32_t Address) override;
  classlib::HRESULT GetSize(uint32_t& Size) override;
  classlib::HRESULT SetSize(uint32_t Size) override;
  classlib::HRESULT GetValue(uint32_t Index, uint32_t& Value) override;
  classlib::HRESULT EnsureSize(uint32_t Count, int32_t Unused) override;
  const TDataChunkImage& Image() const { return FImage; }

 private:
  TDataChunkImage FImage;
};

// The driver's flash writer; nil when it has none.
classlib::IPtr<rtl::IFlashWriter> GetOrlixDriverFlashWriter(rtl::IOrlixDriver* Driver);
// False for every missing piece (device, writer, region, project, file) and a failed load, without a message.
bool DownloadProjectToFlash(rtl::IDeviceLink* DeviceLink);

}  // namespace fpga
