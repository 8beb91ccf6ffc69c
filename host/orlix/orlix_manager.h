#pragma once
// The stand-in device-chain manager over a device catalogue: the catalogue's groups and device texts, and
// its devices as IOrlixDevice objects whose drivers give processor information when the catalogue names
// a toolchain. Built into hoststub (tests make one in-process) and, with its export, into OrlixManager.so.

#include <memory>

#include "host/orlix/device_catalogue.h"
#include "rtl/device_interfaces.h"

namespace host {

// A device manager over the catalogue (shared with the devices it hands out).
rtl::IPtr<rtl::IDeviceManager> MakeCatalogueDeviceManager(std::shared_ptr<const TDeviceCatalogue> catalogue);

}  // namespace host
