/*
 * Turns schematic text into a tree of sheet objects and such a tree back into text. ParseSchematic
 * first collects the sections and checks their kinds and keys, then TReader creates the objects in
 * section order, so a parent or port must exist before a child or link names it. TWriter walks the
 * tree, builds the whole text in memory and holds links back until the ports have paths. Both
 * directions use the same name lists, so a number written as a name reads back as that number.
 * Loading and saving put file access around these steps.
 */
#include "host/sch/sch_file.h"

#include <set>
#include <sstream>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "host/stub/project_file.h"
#include "platform/atomic_file.h"

namespace schhost {

QL_DEFINE_CLASS(ESchematicFileError, Exception)

namespace {

// Being noreturn, it lets callers check and then go straight on, as PortAt does when it
// dereferences its iterator after the test.
[[noreturn]] void Malformed(const std::string& FileName, int Line, const std::string& What) {
  throw ESchematicFileError(FileName + ":" + std::to_string(Line) + ": " + What);
}

struct TKey {
  std::string Value;
  int Line = 0;
};

// One section header with its keys. Path is already unescaped, and each key keeps its own line
// number so that an error can point at the key instead of the header.
struct TSection {
  std::string Kind, Path;
  int Line = 0;
  std::map<std::string, TKey> Keys;
};

// The keys each kind accepts.
const std::map<std::string, std::vector<std::string>>& KindKeys() {
  // Library's empty list means a known kind that takes no keys, while a kind without an entry is
  // refused. A kind added here needs its own branch in TReader::Add as well, because the last else
  // there makes a TPinGroup of whatever is left.
  static const std::map<std::string, std::vector<std::string>> keys = {
      {"Component", {"DisplayMode"}}, {"Pin", {"Mode"}},      {"Parameter", {"Text", "Hidden", "ReadOnly", "Type"}},
      {"Implementation", {"Type"}},   {"Library", {}},        {"BusComponent", {"Kind"}},
      {"Port", {"Type"}},             {"Link", {"In", "Out"}}, {"PinGroup", {"Suffix", "Harness"}},
  };
  return keys;
}

// In this list and the ones below, a name's position is the number stored in the object, so
// reordering changes the meaning of existing files. "Memory" is 4 both for Choice when reading and
// for Named when writing.
const std::vector<std::string> cBusKinds = {"Processor", "Arbiter",   "Interconnect", "Peripheral",
                                            "Memory",    "Connector", "Terminator"};
const std::vector<std::string> cPortTypes = {"Unspecified", "Master", "Slave"};
const std::vector<std::string> cReadOnlyStates = {"None", "Name", "Value", "NameAndValue"};
const std::vector<std::string> cParameterTypes = {"String", "Boolean", "Integer", "Float"};
const std::vector<std::string> cFlags = {"False", "True"};

// The match is exact, so "true" is not "True". Callers treat -1 as an error.
int32_t IndexOf(const std::vector<std::string>& Names, const std::string& Value) {
  for (size_t i = 0; i < Names.size(); ++i)
    if (Names[i] == Value) return static_cast<int32_t>(i);
  return -1;
}

class TReader {
 public:
  TReader(std::string AFileName) : FFileName(std::move(AFileName)) {}

  // A reader builds one schematic, since FResult is moved out at the end. The sheet is made first
  // because Add hangs objects without a parent path on it.
  TSchematic Build(const std::vector<TSection>& Sections) {
    FResult.Sheet = classlib::MakeInterfaced<TSheet>(FFileName);
    for (const TSection& s : Sections) Add(s);
    return std::move(FResult);
  }

 private:
  // An absent key and an empty one look the same here, so both take the default where there is
  // one.
  std::string Value(const TSection& S, const std::string& Key) const {
    auto it = S.Keys.find(Key);
    return it == S.Keys.end() ? "" : it->second.Value;
  }
  // Falls back to the header's line when the key is absent, so an error about a required key still
  // has a place to point at.
  int Line(const TSection& S, const std::string& Key) const {
    auto it = S.Keys.find(Key);
    return it == S.Keys.end() ? S.Line : it->second.Line;
  }
  // Default is returned without the range check, which lets Pin pass -1 for a pin that belongs to
  // no single display mode. A given value must be 0..255: "300" raises, and so does "-1".
  int32_t Integer(const TSection& S, const std::string& Key, int32_t Default) const {
    std::string v = Value(S, Key);
    if (v.empty()) return Default;
    int32_t n = 0;
    if (!classlib::TryStrToInt(v, n) || n < 0 || n > 255)
      Malformed(FFileName, Line(S, Key), Key + " \"" + v + "\" is not a display mode (0..255)");
    return n;
  }
  // Without a Default the key is required: the empty value is in none of the lists, so IndexOf
  // gives -1 and this raises. A Port without Type fails that way, while a Parameter without Type
  // takes "String" and gets 0.
  int32_t Choice(const TSection& S, const std::string& Key, const std::vector<std::string>& Names,
                 const char* Default = nullptr) const {
    std::string v = Value(S, Key);
    if (v.empty() && Default) v = Default;
    int32_t i = IndexOf(Names, v);
    if (i < 0) Malformed(FFileName, Line(S, Key), Key + " \"" + v + "\" is unknown");
    return i;
  }
  // Searches FPorts and not Objects, so the path of another kind of object is refused. Only ports
  // of earlier sections are in it, hence a link must follow both of its ports.
  IPtr<TBusPort> PortAt(const TSection& S, const std::string& Key) const {
    auto it = FPorts.find(Value(S, Key));
    if (it == FPorts.end()) Malformed(FFileName, Line(S, Key), Key + " \"" + Value(S, Key) + "\" is no port");
    return it->second;
  }

  void Add(const TSection& S) {
    // "U5/m0" splits into the parent "U5" and the name "m0"; "U1" has no slash and goes directly
    // on the sheet. With deeper paths the last slash counts, so "Lib1/R/1" looks for the parent
    // "Lib1/R".
    size_t slash = S.Path.rfind('/');
    std::string name = slash == std::string::npos ? S.Path : S.Path.substr(slash + 1);
    IPtr<sch::ISch_BasicContainer> parent = FResult.Sheet.Get();
    if (slash != std::string::npos) {
      auto it = FResult.Objects.find(S.Path.substr(0, slash));
      if (it == FResult.Objects.end())
        Malformed(FFileName, S.Line, "the parent of \"" + S.Path + "\" comes before it or not at all");
      parent = it->second;
    }
    // A path that ends in a slash, such as "U1/", comes here with an empty name even though its
    // parent was found.
    if (name.empty()) Malformed(FFileName, S.Line, "section without a name");
    // Checked before anything is created: otherwise the map would keep only the later object while
    // both hung in the tree.
    if (FResult.Objects.count(S.Path)) Malformed(FFileName, S.Line, "\"" + S.Path + "\" is there twice");
    IPtr<sch::ISch_BasicContainer> object;
    if (S.Kind == "Component") {
      auto c = classlib::MakeInterfaced<TComponent>(name);
      c->DisplayMode = Integer(S, "DisplayMode", 0);
      object = c.Get();
    } else if (S.Kind == "Pin") {
      object = classlib::MakeInterfaced<TPin>(name, Integer(S, "Mode", -1)).Get();
    } else if (S.Kind == "Parameter") {
      auto p = classlib::MakeInterfaced<TParameter>(name, Value(S, "Text"));
      p->IsHidden = Choice(S, "Hidden", cFlags, "False") == 1;
      p->ReadOnlyState = Choice(S, "ReadOnly", cReadOnlyStates, "None");
      p->ParamType = Choice(S, "Type", cParameterTypes, "String");
      object = p.Get();
    } else if (S.Kind == "Implementation") {
      object = classlib::MakeInterfaced<TImplementation>(name, Value(S, "Type")).Get();
    } else if (S.Kind == "Library") {
      object = classlib::MakeInterfaced<TLib>(name).Get();
    } else if (S.Kind == "BusComponent") {
      int32_t kind = Choice(S, "Kind", cBusKinds);
      object = classlib::MakeInterfaced<TBusComponent>(name, kind).Get();
    } else if (S.Kind == "Port") {
      // The query has to come first, because the static_cast below checks nothing itself.
      auto bus = classlib::Supports<sch::IPellivar_Component>(parent);
      if (!bus) Malformed(FFileName, S.Line, "port \"" + S.Path + "\" outside a bus component");
      int32_t type = Choice(S, "Type", cPortTypes);
      // The port comes from the component's AddPort, not from MakeInterfaced. This branch
      // therefore fills both maps itself and returns before the AddSchObject call that the other
      // kinds share.
      IPtr<TBusPort> port = static_cast<TBusComponent*>(bus.Get())->AddPort(type);
      port->Text = name;
      FPorts[S.Path] = port;
      FResult.Objects[S.Path] = port.Get();
      return;
    } else if (S.Kind == "Link") {
      auto in = PortAt(S, "In");
      auto out = PortAt(S, "Out");
      // A port takes part in one link at most, so both ends are tested before the link object is
      // made.
      if (in->Link || out->Link) Malformed(FFileName, S.Line, "a port of link \"" + S.Path + "\" is linked already");
      auto link = classlib::MakeInterfaced<TBusLink>(in.Get(), out.Get());
      link->Text = name;
      object = link.Get();
    } else {
      auto group = classlib::MakeInterfaced<TPinGroup>(Value(S, "Suffix"), Value(S, "Harness"));
      group->Text = name;
      object = group.Get();
    }
    // An object enters Objects, and can become a parent, only after its own parent has accepted
    // it.
    classlib::OleCheck(parent->AddSchObject(object.Get()));
    FResult.Objects[S.Path] = object;
  }

  std::string FFileName;
  TSchematic FResult;
  std::map<std::string, IPtr<TBusPort>> FPorts;
};

}  // namespace

TSchematic ParseSchematic(const std::string& Text, const std::string& FileName) {
  std::vector<host::TIniLine> lines;
  // The line reader raises the project file's exception type. It is rethrown as this format's own,
  // so callers need to catch only one type for bad content.
  try {
    lines = host::ReadIniLines(Text, FileName);
  } catch (const host::EProjectFileError& e) {
    throw ESchematicFileError(e.Message());
  }
  std::vector<TSection> sections;
  for (const host::TIniLine& line : lines) {
    const int number = line.Number;
    if (line.Section) {
      size_t colon = line.Name.find(':');
      // Only the first colon separates, so a path may hold more of them. Without a colon, substr
      // takes the whole name, and the test below raises before colon + 1 is used.
      std::string kind = line.Name.substr(0, colon);
      if (colon == std::string::npos || !KindKeys().count(kind))
        Malformed(FileName, number, "unknown section [" + line.Name + "]");
      sections.push_back({kind, host::UnescapeProjectText(line.Name.substr(colon + 1)), number, {}});
      continue;
    }
    if (sections.empty()) Malformed(FileName, number, "key outside a section");
    TSection& s = sections.back();
    // at() finds the kind, since a section is stored only after its kind was looked up in the same
    // table.
    const std::vector<std::string>& allowed = KindKeys().at(s.Kind);
    if (IndexOf(allowed, line.Name) < 0)
      Malformed(FileName, number, "unknown key \"" + line.Name + "\" in [" + s.Kind + "]");
    if (s.Keys.count(line.Name)) Malformed(FileName, number, "key \"" + line.Name + "\" is there twice");
    s.Keys[line.Name] = {line.Value, number};
  }
  return TReader(FileName).Build(sections);
}

namespace {

// Writes the sections of a sheet's objects in tree order; links last, since they name ports.
class TWriter {
 public:
  explicit TWriter(std::string AFileName) : FFileName(std::move(AFileName)) {}

  // A writer serves one sheet, as its text and path maps are not cleared. The sheet gets no
  // section of its own; its children start with an empty parent path.
  std::string Write(sch::ISch_BasicContainer* Sheet) {
    for (auto& child : DataOf(Sheet)->Children) Object(child.Get(), "");
    for (auto& [path, link] : FLinks) {
      Section("Link", path);
      Key("In", PortPath(link->PortIn, path));
      Key("Out", PortPath(link->PortOut, path));
    }
    return FText;
  }

 private:
  void Section(const std::string& Kind, const std::string& Path) {
    // Puts a blank line between sections but none before the first.
    FText += (FText.empty() ? "[" : "\n[") + Kind + ":" + host::EscapeProjectText(Path) + "]\n";
  }
  void Key(const std::string& Name, const std::string& Value) {
    FText += Name + "=" + host::EscapeProjectText(Value) + "\n";
  }
  // A link can point at a port that the walk never met, for instance one on another sheet. It has
  // no path to write, so this raises.
  std::string PortPath(TBusPort* Port, const std::string& Link) const {
    auto it = FPortPaths.find(Port);
    if (it == FPortPaths.end())
      throw ESchematicFileError(FFileName + ": link \"" + Link + "\" joins a port outside the sheet");
    return it->second;
  }

  // Writes the object's section before it descends, which gives the parent-first order that
  // TReader::Add demands.
  void Object(sch::ISch_BasicContainer* O, const std::string& ParentPath) {
    TObjectData* d = DataOf(O);
    if (!d) throw ESchematicFileError(FFileName + ": an object of the sheet is not the editor's own");
    // Text is the name unless the type keeps its name elsewhere. The choices below must agree with
    // what TReader::Add does with the last part of the path, or objects would change names on a
    // round trip.
    std::string name = d->Text;
    if (auto* p = dynamic_cast<TParameter*>(O)) name = p->Name;
    else if (auto* pin = dynamic_cast<TPin*>(O)) name = pin->Designator;
    else if (auto* impl = dynamic_cast<TImplementation*>(O)) name = impl->ModelName;
    else if (auto* bus = dynamic_cast<TBusComponent*>(O)) {
      IPtr<sch::ISch_BasicContainer> designator;
      bus->GetState_Designator(designator);
      designator->GetState_Text(name);
    }
    // The reader splits a path at its last "/": a name cannot hold one.
    if (name.empty() || name.find('/') != std::string::npos)
      throw ESchematicFileError(FFileName + ": cannot save the name \"" + name + "\" under \"" + ParentPath +
                                "\" (empty, or holding \"/\")");
    std::string path = ParentPath.empty() ? name : ParentPath + "/" + name;
    // Two pins "1" under "U1" would both become "U1/1", which the parser refuses, so the clash is
    // reported here.
    if (!FPaths.insert(path).second)
      throw ESchematicFileError(FFileName + ": cannot save \"" + path + "\" twice");
    if (auto* c = dynamic_cast<TComponent*>(O)) {
      Section("Component", path);
      Key("DisplayMode", std::to_string(c->DisplayMode));
    } else if (auto* p = dynamic_cast<TParameter*>(O)) {
      Section("Parameter", path);
      Key("Text", p->Text);
      // The optional keys are left out at the values that TReader::Add assumes for them, so the
      // defaults in both places have to stay equal.
      if (p->IsHidden) Key("Hidden", "True");
      if (p->ReadOnlyState != sch::eReadOnly_None) Key("ReadOnly", Named(cReadOnlyStates, p->ReadOnlyState, path));
      if (p->ParamType != sch::eParameterType_String) Key("Type", Named(cParameterTypes, p->ParamType, path));
    } else if (auto* pin = dynamic_cast<TPin*>(O)) {
      Section("Pin", path);
      // A negative mode is written as no key at all, and the reader turns that back into -1.
      if (pin->OwnerDisplayMode >= 0) Key("Mode", std::to_string(pin->OwnerDisplayMode));
    } else if (auto* impl = dynamic_cast<TImplementation*>(O)) {
      Section("Implementation", path);
      Key("Type", impl->ModelType);
    } else if (dynamic_cast<TLib*>(O)) {
      Section("Library", path);
    } else if (auto* bus = dynamic_cast<TBusComponent*>(O)) {
      Section("BusComponent", path);
      Key("Kind", Named(cBusKinds, bus->BusKind, path));
    } else if (auto* port = dynamic_cast<TBusPort*>(O)) {
      Section("Port", path);
      Key("Type", Named(cPortTypes, port->PortType, path));
      FPortPaths[port] = path;
    } else if (auto* group = dynamic_cast<TPinGroup*>(O)) {
      Section("PinGroup", path);
      Key("Suffix", group->PortNameSuffix);
      Key("Harness", group->HarnessType);
    } else if (auto* link = dynamic_cast<TBusLink*>(O)) {
      // The port paths may not be complete yet, so the link is only noted, and Write looks up its
      // ends after the walk.
      FLinks.emplace_back(path, link);
      return;
    } else {
      throw ESchematicFileError(FFileName + ": cannot save \"" + path + "\" (object kind " + std::to_string(d->Kind) +
                                ")");
    }
    for (auto& child : d->Children) Object(child.Get(), path);
  }

  // The range test keeps a bad number from indexing outside the list and names the object that
  // holds it.
  std::string Named(const std::vector<std::string>& Names, int32_t I, const std::string& Path) const {
    if (I < 0 || static_cast<size_t>(I) >= Names.size())
      throw ESchematicFileError(FFileName + ": \"" + Path + "\" has a value out of range (" + std::to_string(I) + ")");
    return Names[static_cast<size_t>(I)];
  }

  std::string FFileName;
  std::string FText;
  std::set<std::string> FPaths;
  std::map<TBusPort*, std::string> FPortPaths;
  // Plain pointers suffice because the sheet's tree holds the links while Write runs.
  std::vector<std::pair<std::string, TBusLink*>> FLinks;
};

}  // namespace

std::string SchematicText(const TSchematic& Schematic, const std::string& FileName) {
  return TWriter(FileName).Write(Schematic.Sheet.Get());
}

void SaveSchematic(const TSchematic& Schematic, const std::string& FileName) {
  // The text is complete before the file is opened, so an object that cannot be written raises
  // before any file work starts.
  std::string text = SchematicText(Schematic, FileName);
  platform::TAtomicFile file(FileName, true);
  file.Write(text.data(), text.size());
  file.Commit();
}

// A failed read reports only the file name; errors in the content come from ParseSchematic and
// carry a line number too.
TSchematic LoadSchematic(const std::string& FileName) {
  return ParseSchematic(
      classlib::ReadRegularFileAs<ESchematicFileError>(FileName, [&] { return FileName + ": cannot be read"; }),
      FileName);
}

}  // namespace schhost
