#pragma once
// The stand-in device manager's catalogue: device groups per category, devices per group, and each
// device's texts. A text file in the project file's INI form:
//
//   [Category PROC]      Groups=Morvane,Generic        (comma-separated, the delimited-text rule)
//   [Group Morvane]      Devices=MV3000,MV3100
//   [Device MV3000]      Vendor=, Family=, DisplayName=, Toolchain=, Target= (the last two optional: a
//                        device with a toolchain has processor information), Information=yes|no (no: the
//                        manager's information lookup does not know the device; it is still a device),
//                        Package=, SpeedGrade= (optional; a programmable-logic device's package and speed
//                        grade, each its id and its name alike)
//   [Family Cyclone2]    the family's keys for the vendor flows: NameUsedByVendor, OptimizationFlag,
//                        ConfigurationSchemeFlag, ConfigurationDeviceFlag, SVFSpeed, DesignerFamilyName
//                        (texts), ND_ActiveDisengage (True|False), ND_ProgramBitsToIgnore (an integer)
//
// Lines starting with ";" or "#" and blank lines are skipped. An unknown section or key, a key outside a
// section, a section given twice or a line that is neither is refused with the file and line.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "classlib/exception.h"

namespace host {

using classlib::Exception;
QL_EXCEPTION_CLASS(EDeviceCatalogueError, Exception)

struct TCatalogueDevice {
  std::string Name;
  std::string Vendor, Family, DisplayName;
  std::string Toolchain, Target;
  std::string Package, SpeedGrade;
  bool Information = true;
};

struct TCatalogueFamily {
  std::string Name;
  std::map<std::string, std::string> Strings;
  std::map<std::string, int32_t> Integers;
  std::map<std::string, bool> Booleans;
};

class TDeviceCatalogue {
 public:
  // Raises EDeviceCatalogueError naming fileName and the line.
  void Parse(std::string_view text, const std::string& fileName);
  void Load(const std::string& fileName);

  // Empty text for an unknown category or group; nullptr for an unknown device (names exact).
  std::string CategoryGroups(const std::string& category) const;
  std::string GroupDevices(const std::string& group) const;
  const TCatalogueDevice* Device(const std::string& name) const;
  // nullptr for a family the catalogue does not describe (names with case ignored)
  const TCatalogueFamily* Family(const std::string& name) const;

 private:
  std::map<std::string, std::string> FCategories, FGroups;
  std::map<std::string, TCatalogueDevice> FDevices;
  std::map<std::string, TCatalogueFamily> FFamilies;  // by upper-case name
};

}  // namespace host
