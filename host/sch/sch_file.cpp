#include "host/sch/sch_file.h"

#include <fstream>
#include <sstream>

#include "classlib/sysutils.h"
#include "host/stub/project_file.h"

namespace schhost {

QL_DEFINE_CLASS(ESchematicFileError, Exception)

namespace {

[[noreturn]] void Malformed(const std::string& FileName, int Line, const std::string& What) {
  throw ESchematicFileError(FileName + ":" + std::to_string(Line) + ": " + What);
}

struct TKey {
  std::string Value;
  int Line = 0;
};

struct TSection {
  std::string Kind, Path;
  int Line = 0;
  std::map<std::string, TKey> Keys;
};

// The keys each kind accepts.
const std::map<std::string, std::vector<std::string>>& KindKeys() {
  static const std::map<std::string, std::vector<std::string>> keys = {
      {"Component", {"DisplayMode"}}, {"Pin", {"Mode"}},      {"Parameter", {"Text"}},
      {"Implementation", {"Type"}},   {"Library", {}},        {"BusComponent", {"Kind"}},
      {"Port", {"Type"}},             {"Link", {"In", "Out"}}, {"PinGroup", {"Suffix", "Harness"}},
  };
  return keys;
}

int32_t IndexOf(const std::vector<std::string>& Names, const std::string& Value) {
  for (size_t i = 0; i < Names.size(); ++i)
    if (Names[i] == Value) return static_cast<int32_t>(i);
  return -1;
}

class TReader {
 public:
  TReader(std::string AFileName) : FFileName(std::move(AFileName)) {}

  TSchematic Build(const std::vector<TSection>& Sections) {
    FResult.Sheet = classlib::MakeInterfaced<TContainer>(sch::eSheet, FFileName);
    for (const TSection& s : Sections) Add(s);
    return std::move(FResult);
  }

 private:
  std::string Value(const TSection& S, const std::string& Key) const {
    auto it = S.Keys.find(Key);
    return it == S.Keys.end() ? "" : it->second.Value;
  }
  int Line(const TSection& S, const std::string& Key) const {
    auto it = S.Keys.find(Key);
    return it == S.Keys.end() ? S.Line : it->second.Line;
  }
  int32_t Integer(const TSection& S, const std::string& Key, int32_t Default) const {
    std::string v = Value(S, Key);
    if (v.empty()) return Default;
    int32_t n = 0;
    if (!classlib::TryStrToInt(v, n) || n < 0 || n > 255)
      Malformed(FFileName, Line(S, Key), Key + " \"" + v + "\" is not a display mode (0..255)");
    return n;
  }
  int32_t Choice(const TSection& S, const std::string& Key, const std::vector<std::string>& Names) const {
    std::string v = Value(S, Key);
    int32_t i = IndexOf(Names, v);
    if (i < 0) Malformed(FFileName, Line(S, Key), Key + " \"" + v + "\" is unknown");
    return i;
  }
  IPtr<TBusPort> PortAt(const TSection& S, const std::string& Key) const {
    auto it = FPorts.find(Value(S, Key));
    if (it == FPorts.end()) Malformed(FFileName, Line(S, Key), Key + " \"" + Value(S, Key) + "\" is no port");
    return it->second;
  }

  void Add(const TSection& S) {
    size_t slash = S.Path.rfind('/');
    std::string name = slash == std::string::npos ? S.Path : S.Path.substr(slash + 1);
    IPtr<sch::ISch_BasicContainer> parent = FResult.Sheet.Get();
    if (slash != std::string::npos) {
      auto it = FResult.Objects.find(S.Path.substr(0, slash));
      if (it == FResult.Objects.end())
        Malformed(FFileName, S.Line, "the parent of \"" + S.Path + "\" comes before it or not at all");
      parent = it->second;
    }
    if (name.empty()) Malformed(FFileName, S.Line, "section without a name");
    if (FResult.Objects.count(S.Path)) Malformed(FFileName, S.Line, "\"" + S.Path + "\" is there twice");
    IPtr<sch::ISch_BasicContainer> object;
    if (S.Kind == "Component") {
      auto c = classlib::MakeInterfaced<TComponent>(name);
      c->DisplayMode = Integer(S, "DisplayMode", 0);
      object = c.Get();
    } else if (S.Kind == "Pin") {
      object = classlib::MakeInterfaced<TPin>(name, Integer(S, "Mode", -1)).Get();
    } else if (S.Kind == "Parameter") {
      object = classlib::MakeInterfaced<TParameter>(name, Value(S, "Text")).Get();
    } else if (S.Kind == "Implementation") {
      object = classlib::MakeInterfaced<TImplementation>(name, Value(S, "Type")).Get();
    } else if (S.Kind == "Library") {
      object = classlib::MakeInterfaced<TLib>(name).Get();
    } else if (S.Kind == "BusComponent") {
      int32_t kind = Choice(S, "Kind", {"Processor", "Arbiter", "Interconnect", "Peripheral", "Memory",
                                        "Connector", "Terminator"});
      object = classlib::MakeInterfaced<TBusComponent>(name, kind).Get();
    } else if (S.Kind == "Port") {
      auto bus = classlib::Supports<sch::IPellivar_Component>(parent);
      if (!bus) Malformed(FFileName, S.Line, "port \"" + S.Path + "\" outside a bus component");
      int32_t type = Choice(S, "Type", {"Unspecified", "Master", "Slave"});
      IPtr<TBusPort> port = static_cast<TBusComponent*>(bus.Get())->AddPort(type);
      port->Text = name;
      FPorts[S.Path] = port;
      FResult.Objects[S.Path] = port.Get();
      return;
    } else if (S.Kind == "Link") {
      auto in = PortAt(S, "In");
      auto out = PortAt(S, "Out");
      if (in->Link || out->Link) Malformed(FFileName, S.Line, "a port of link \"" + S.Path + "\" is linked already");
      object = classlib::MakeInterfaced<TBusLink>(in.Get(), out.Get()).Get();
    } else {
      object = classlib::MakeInterfaced<TPinGroup>(Value(S, "Suffix"), Value(S, "Harness")).Get();
    }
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
      std::string kind = line.Name.substr(0, colon);
      if (colon == std::string::npos || !KindKeys().count(kind))
        Malformed(FileName, number, "unknown section [" + line.Name + "]");
      sections.push_back({kind, host::UnescapeProjectText(line.Name.substr(colon + 1)), number, {}});
      continue;
    }
    if (sections.empty()) Malformed(FileName, number, "key outside a section");
    TSection& s = sections.back();
    const std::vector<std::string>& allowed = KindKeys().at(s.Kind);
    if (IndexOf(allowed, line.Name) < 0)
      Malformed(FileName, number, "unknown key \"" + line.Name + "\" in [" + s.Kind + "]");
    if (s.Keys.count(line.Name)) Malformed(FileName, number, "key \"" + line.Name + "\" is there twice");
    s.Keys[line.Name] = {line.Value, number};
  }
  return TReader(FileName).Build(sections);
}

TSchematic LoadSchematic(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw ESchematicFileError(FileName + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSchematic(text.str(), FileName);
}

}  // namespace schhost
