#pragma once
// The stand-in's schematic file (.qsch): INI-like as the project file (same escapes, blank lines skipped).
// Each section is one object, "[Kind:Path]", where Path is the parent's path, "/" and the object's name;
// the parent must come first. Kinds and their keys:
//
//   [Component:U1]            DisplayMode=0 (the current one)
//   [Pin:U1/1]                Mode= (the display mode it belongs to; none for all)
//   [Parameter:U1/Value]      Text=, Hidden=False|True, ReadOnly=None|Name|Value|NameAndValue,
//                             Type=String|Boolean|Integer|Float (the last three optional)
//   [Implementation:U1/R1]    Type= (the model type; the name is the model name)
//   [Library:Lib1]            (its components are [Component:Lib1/R?])
//   [BusComponent:U5]         Kind=Processor|Arbiter|Interconnect|Peripheral|Memory|Connector|Terminator
//   [Port:U5/m0]              Type=Unspecified|Master|Slave
//   [Link:L1]                 In=, Out= (port paths)
//   [PinGroup:U5/G1]          Suffix=, Harness= (pin groups nest)
//
// A component's or library's name is its text. Anything else, a repeated path, a missing parent or a
// link to no port raises ESchematicFileError "<file>:<line>: <what>".
//
// Saving writes the sheet's objects in tree order (links last) with LF line ends, through a temporary file
// renamed over the old one; an object the file cannot hold (a name with "/", a kind of no section) raises
// ESchematicFileError "<file>: <what>" and leaves the file as it was.

#include <map>
#include <string>

#include "host/sch/sch_editor.h"

namespace schhost {

using classlib::Exception;
QL_EXCEPTION_CLASS(ESchematicFileError, Exception)

struct TSchematic {
  IPtr<TSheet> Sheet;
  // Every object by its path.
  std::map<std::string, IPtr<sch::ISch_BasicContainer>> Objects;
  template <class T>
  IPtr<T> Get(const std::string& Path) const {
    auto it = Objects.find(Path);
    return it == Objects.end() ? IPtr<T>() : classlib::Supports<T>(it->second);
  }
};

TSchematic ParseSchematic(const std::string& Text, const std::string& FileName);
TSchematic LoadSchematic(const std::string& FileName);
std::string SchematicText(const TSchematic& Schematic, const std::string& FileName);
void SaveSchematic(const TSchematic& Schematic, const std::string& FileName);

}  // namespace schhost
