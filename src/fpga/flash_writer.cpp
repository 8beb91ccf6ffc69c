/*
 * Writes a project's program file into flash through the driver of the device's processor.
 * DownloadProjectToFlash follows the chain from link to device, driver, writer and first region,
 * loads the hex file into one image and passes that image to the writer between Open and Close.
 * TDataChunkImageInterface is the view through which the writer reads the image.
 */
#include "fpga/flash_writer.h"

#include "classlib/file_sysutils.h"
#include "fpga/program_loaders.h"

namespace fpga {

using classlib::HRESULT;
using classlib::IPtr;
using classlib::OleCheck;
using classlib::S_OK;

HRESULT TDataChunkImageInterface::GetAddress(uint32_t& Address) {
  return classlib::SafeCall([&] { Address = FImage.StartAddress; });
}
HRESULT TDataChunkImageInterface::SetAddress(uint32_t Address) {
  return classlib::SafeCall([&] { FImage.StartAddress = Address; });
}
HRESULT TDataChunkImageInterface::GetSize(uint32_t& Size) {
  return classlib::SafeCall([&] { Size = FImage.Size; });
}
HRESULT TDataChunkImageInterface::SetSize(uint32_t Size) {
  return classlib::SafeCall([&] {
    // The values are resized before Size is set, so a failed allocation leaves the two in
    // agreement. New elements read 0.
    FImage.Values.resize(Size);
    FImage.Size = Size;
  });
}
HRESULT TDataChunkImageInterface::GetValue(uint32_t Index, uint32_t& Value) {
  return classlib::SafeCall([&] { Value = Index < FImage.Values.size() ? FImage.Values[Index] : 0; });
}
HRESULT TDataChunkImageInterface::EnsureSize(uint32_t Count, int32_t /*Unused*/) {
  return classlib::SafeCall([&] {
    // This only grows the image: with 10 values, a Count of 4 changes nothing and a Count of 16
    // adds six zeros.
    if (FImage.Values.size() <= Count) {
      FImage.Values.resize(Count);
      FImage.Size = Count;
    }
  });
}

IPtr<rtl::IFlashWriter> GetOrlixDriverFlashWriter(rtl::IOrlixDriver* Driver) {
  return Driver ? classlib::Supports<rtl::IFlashWriter>(Driver) : nullptr;
}

bool DownloadProjectToFlash(rtl::IDeviceLink* DeviceLink) {
  if (!DeviceLink) return false;
  IPtr<rtl::IOrlixDevice> device;
  OleCheck(DeviceLink->GetOrlixDevice(device));
  if (!device) return false;
  IPtr<rtl::IOrlixDriver> driver;
  OleCheck(device->OrlixDriver(driver));
  IPtr<rtl::IFlashWriter> writer = GetOrlixDriverFlashWriter(driver.Get());
  if (!writer) return false;
  int32_t regions = 0;
  OleCheck(writer->GetRegionCount(regions));
  if (regions == 0) return false;
  rtl::TFlashRegion region;
  OleCheck(writer->GetRegion(0, region));
  IPtr<rtl::IProject> project;
  OleCheck(DeviceLink->GetProject(project));
  if (!project) return false;
  std::string folder, name;
  OleCheck(project->DM_InitializeOutputPath("0", folder));
  OleCheck(project->DM_ProjectFileName(name));
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  // The ending takes the place of the extension: "Demo.prj" in the folder "Out" gives
  // "Out/Demo_system_irom.hex".
  std::string file = folder + classlib::ChangeFileExt(name, "_system_irom.hex");
  if (!classlib::FileExists(file)) return false;

  TLoadFileCallBackHelper collector(
      [](const std::string& Name, const TChunkHandler& Collect) { return LoadProgramFileInChunks(Name, Collect); });
  if (!collector.Load(file)) return false;
  // The collector lays the chunks out at their addresses (gaps read 0): the image keeps them there.
  TDataChunkImage image;
  // The file's addresses count from the start of the region: a region at 0x8000 and a lowest file
  // address of 0x100 give 0x8100.
  image.StartAddress = region.StartAddress + static_cast<uint32_t>(collector.BaseAddress());
  image.Values = collector.GetData();
  image.Size = static_cast<uint32_t>(image.Values.size());
  IPtr<TDataChunkImageInterface> chunks = classlib::MakeInterfaced<TDataChunkImageInterface>(std::move(image));

  // Starting at -1 makes the download count as failed if the writer leaves the code unset.
  int32_t unused = 0, code = -1;
  OleCheck(writer->Open(unused));
  try {
    OleCheck(writer->WriteImage(0, chunks.Get(), 1, 0, 1, 0, code));
  } catch (...) {
    // The status of this Close is dropped so that the first error is the one that reaches the
    // caller.
    writer->Close(unused);
    throw;
  }
  OleCheck(writer->Close(unused));
  return code == 0;
}

}  // namespace fpga
