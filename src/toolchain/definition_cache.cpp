/*
 * Turns a toolchain model into one flat byte string and builds it again from that. The stream
 * carries no field names or tags, so TWriter and TReader, and the Write and Read functions above
 * them, must agree field by field and in order. ReadCachedDefinition checks the checksum line,
 * then the path and the two stamps, and only then builds the model. A number out of range or a
 * body that ends too soon raises EBadDefinitionCache, which ends there as nil, just as a stale
 * file does.
 */
#include "toolchain/definition_cache.h"

#include <link.h>

#include <cstdint>
#include <string_view>

#include "classlib/file_sysutils.h"
#include "platform/atomic_file.h"
#include "rtl/file_utils.h"
#include "toolchain/option.h"
#include "toolchain/script_cache.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

namespace {

// Raised inside the reader when the file does not hold what the writer writes.
struct EBadDefinitionCache {};

// Bumped whenever the toolchain model or what is written of it changes.
const char* const kMagic = "Quillmark toolchain definition 1 ";
constexpr int kMaxDepth = 1000;  // as deep as the XML reader lets options nest

class TWriter {
 public:
  std::string Out;
  // Seven bits a byte, lowest first, with the top bit set on each byte but the last. 300 goes out
  // as AC 02: it is past 0x7F, so its low byte with the top bit set is AC, and 300 >> 7 leaves 2.
  void U(uint64_t v) {
    while (v >= 0x80) {
      Out.push_back(static_cast<char>(v | 0x80));
      v >>= 7;
    }
    Out.push_back(static_cast<char>(v));
  }
  // Zigzag: the sign moves to the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3. Passed to U as it
  // stands, -1 would have all 64 bits set and take ten bytes; this way it takes one.
  void I(int64_t v) { U((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void B(bool v) { U(v ? 1 : 0); }
  void S(const std::string& s) {
    U(s.size());
    Out.append(s);
  }
  void List(const classlib::TStrings& list) {
    U(static_cast<uint64_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) S(list[i]);
  }
  void Stamp(const TFileStamp& s) {
    B(s.Valid);
    U(s.Device), U(s.Inode), I(s.Size), I(s.ModifiedSeconds), I(s.ModifiedNanoseconds), I(s.ChangedSeconds),
        I(s.ChangedNanoseconds), U(s.Mode);
  }
  void Place(const TScriptPlace& p) {
    S(p.File);
    I(p.Line);
    I(p.Column);
  }
  // A nil script is the single byte 0. A script that is there but has empty texts still writes its
  // 1 and its fields, so the two stay apart when read.
  void Script(const TOptionScript* s) {
    B(s != nullptr);
    if (!s) return;
    S(s->Name), S(s->Text), S(s->Location);
    Place(s->Place);
  }
};

class TReader {
 public:
  explicit TReader(std::string_view in) : FIn(in) {}
  uint64_t U() {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      // The tenth byte is read at shift 63 and an eleventh is refused, because a shift by 64 or
      // more is undefined for a 64-bit value. Running out of bytes in the middle of a number is
      // refused as well.
      if (FPos >= FIn.size() || shift > 63) throw EBadDefinitionCache();
      const auto byte = static_cast<unsigned char>(FIn[FPos++]);
      v |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return v;
    }
  }
  int64_t I() {
    const uint64_t v = U();
    // The way back from the zigzag form: ~(v & 1) + 1 is 0 for an even v and all ones for an odd
    // one. For 3 that gives 1 with every bit flipped, which is -2.
    return static_cast<int64_t>((v >> 1) ^ (~(v & 1) + 1));
  }
  int Int() {
    const int64_t v = I();
    if (v < INT32_MIN || v > INT32_MAX) throw EBadDefinitionCache();
    return static_cast<int>(v);
  }
  bool B() {
    const uint64_t v = U();
    if (v > 1) throw EBadDefinitionCache();
    return v == 1;
  }
  // A count of things that each take at least a byte: never more than what is left.
  int Count() {
    const uint64_t n = U();
    if (n > FIn.size() - FPos) throw EBadDefinitionCache();
    return static_cast<int>(n);
  }
  std::string S() {
    const uint64_t n = U();
    // Compared with what is left rather than as FPos + n, which could wrap around for a huge n.
    if (n > FIn.size() - FPos) throw EBadDefinitionCache();
    std::string s(FIn.substr(FPos, n));
    FPos += n;
    return s;
  }
  void List(classlib::TStrings& list) {
    for (int n = Count(); n > 0; --n) list.Add(S());
  }
  TFileStamp Stamp() {
    TFileStamp s;
    s.Valid = B();
    s.Device = U(), s.Inode = U(), s.Size = I(), s.ModifiedSeconds = I(), s.ModifiedNanoseconds = I(),
    s.ChangedSeconds = I(), s.ChangedNanoseconds = I();
    const uint64_t mode = U();
    if (mode > UINT32_MAX) throw EBadDefinitionCache();
    s.Mode = static_cast<uint32_t>(mode);
    return s;
  }
  TScriptPlace Place() {
    TScriptPlace p;
    p.File = S();
    p.Line = Int();
    p.Column = Int();
    return p;
  }
  std::unique_ptr<TOptionScript> Script() {
    if (!B()) return nullptr;
    std::string name = S(), text = S(), location = S();
    return std::make_unique<TOptionScript>(name, text, location, Place());
  }
  bool AtEnd() const { return FPos == FIn.size(); }

 private:
  std::string_view FIn;
  size_t FPos = 0;
};

// ---- the option tree ----

void WriteOption(TWriter& w, const TOption& o) {
  // The kind goes first, and ReadOption does not read it: its caller does, because the object has
  // to be made in the right class before its fields can be filled.
  w.U(o.Kind);
  w.U(o.ValueRole);
  w.S(o.Caption), w.S(o.DefaultState), w.S(o.DefaultStateScript), w.S(o.Id), w.S(o.ToolId), w.S(o.ToolTip),
      w.S(o.ToolTipRef);
  w.U(static_cast<uint64_t>(o.FreezeStates.Count()));
  for (const TFreezeState* f : o.FreezeStates) {
    w.Script(f->Condition.get());
    w.S(f->State);
  }
  w.B(o.Visible);
  for (const auto* s : {&o.GenerateIf, &o.Selected, &o.NotSelected, &o.OnClick, &o.OnChange, &o.OnClose})
    w.Script(s->get());
  w.B(o.Global), w.B(o.Local);
  w.List(o.FileMasks);
  // Fields that belong to particular kinds. The switch in ReadOption must have the same cases with
  // the same fields; a kind with nothing of its own writes nothing here.
  switch (o.Kind) {
    case okText:
      w.B(static_cast<const TOptionText&>(o).Multi), w.B(static_cast<const TOptionText&>(o).ReadOnly);
      break;
    case okChoices: w.B(static_cast<const TOptionChoices&>(o).Single); break;
    case okFileExists: w.S(static_cast<const TOptionFileExists&>(o).FileName); break;
    case okFileSuffixInProject: w.List(static_cast<const TOptionFileSuffixInProject&>(o).Suffixes); break;
    case okBitfieldTest: {
      const auto& t = static_cast<const TOptionBitfieldTest&>(o);
      w.S(t.AssociateId), w.I(t.Lsb), w.I(t.Msb), w.I(t.MinValue), w.I(t.MaxValue);
      break;
    }
    case okBitfieldList: w.S(static_cast<const TOptionBitfieldList&>(o).AssociateId); break;
    case okBitfield: w.I(static_cast<const TOptionBitfield&>(o).Lsb), w.I(static_cast<const TOptionBitfield&>(o).Msb); break;
    case okCmdOptions: w.S(static_cast<const TOptionCmdOptions&>(o).ToolIdRef); break;
    default: break;
  }
  w.U(static_cast<uint64_t>(o.Children.Count()));
  for (const TOption* child : o.Children) WriteOption(w, *child);
  if (o.Kind == okGroup) {
    const TOptionCmdOptions* cmd = static_cast<const TOptionGroup&>(o).CmdOptions;
    // The pointer is kept as the child's position, -1 for none, and comes after the children so
    // that the reader can look it up among them. A group whose CmdOptions is its second child
    // writes 1.
    w.I(cmd ? o.Children.IndexOf(const_cast<TOptionCmdOptions*>(cmd)) : -1);
  }
}

// Reads into an option made for the kind the file gives (the tree's root: a group).
void ReadOption(TReader& r, TOption& o, int depth) {
  // Each nested level is one more call of this function, so a damaged file must not decide how
  // deep it goes. The root is depth 0 and its children 1; depth 1000 still passes, 1001 does not.
  if (depth > kMaxDepth) throw EBadDefinitionCache();
  const uint64_t role = r.U();
  if (role > vrNone) throw EBadDefinitionCache();
  o.ValueRole = static_cast<uint8_t>(role);
  o.Caption = r.S(), o.DefaultState = r.S(), o.DefaultStateScript = r.S(), o.Id = r.S(), o.ToolId = r.S(),
  o.ToolTip = r.S(), o.ToolTipRef = r.S();
  for (int n = r.Count(); n > 0; --n) {
    auto* f = o.FreezeStates.Add(new TFreezeState);
    f->Condition = r.Script();
    f->State = r.S();
  }
  o.Visible = r.B();
  for (auto* s : {&o.GenerateIf, &o.Selected, &o.NotSelected, &o.OnClick, &o.OnChange, &o.OnClose}) *s = r.Script();
  o.Global = r.B(), o.Local = r.B();
  r.List(o.FileMasks);
  switch (o.Kind) {
    case okText: {
      auto& t = static_cast<TOptionText&>(o);
      t.Multi = r.B(), t.ReadOnly = r.B();
      break;
    }
    case okChoices: static_cast<TOptionChoices&>(o).Single = r.B(); break;
    case okFileExists: static_cast<TOptionFileExists&>(o).FileName = r.S(); break;
    case okFileSuffixInProject: r.List(static_cast<TOptionFileSuffixInProject&>(o).Suffixes); break;
    case okBitfieldTest: {
      // The fields as read, not through their setters, which adjust the other bound.
      auto& t = static_cast<TOptionBitfieldTest&>(o);
      t.AssociateId = r.S(), t.Lsb = r.Int(), t.Msb = r.Int(), t.MinValue = r.I(), t.MaxValue = r.I();
      break;
    }
    case okBitfieldList: static_cast<TOptionBitfieldList&>(o).AssociateId = r.S(); break;
    case okBitfield: {
      auto& b = static_cast<TOptionBitfield&>(o);
      b.Lsb = r.Int(), b.Msb = r.Int();
      break;
    }
    case okCmdOptions: static_cast<TOptionCmdOptions&>(o).ToolIdRef = r.S(); break;
    default: break;
  }
  for (int n = r.Count(); n > 0; --n) {
    const uint64_t kind = r.U();
    if (kind > okCmdOptions) throw EBadDefinitionCache();
    ReadOption(r, *o.AddChild(static_cast<int>(kind)), depth + 1);
  }
  if (o.Kind == okGroup) {
    const int64_t cmd = r.I();
    if (cmd < -1 || cmd >= o.Children.Count()) throw EBadDefinitionCache();
    if (cmd >= 0) {
      TOption* child = o.Children[static_cast<int>(cmd)];
      // Without this test a child of another class would be cast to TOptionCmdOptions, which is
      // undefined.
      if (child->Kind != okCmdOptions) throw EBadDefinitionCache();
      static_cast<TOptionGroup&>(o).CmdOptions = static_cast<TOptionCmdOptions*>(child);
    }
  }
}

// ---- tools and the rest ----

void WriteMacros(TWriter& w, const TObjectList<TMacroDef>& macros) {
  w.U(static_cast<uint64_t>(macros.Count()));
  for (const TMacroDef* m : macros) {
    w.S(m->Name);
    w.Script(m->Value.get());
  }
}

void ReadMacros(TReader& r, TObjectList<TMacroDef>& macros) {
  for (int n = r.Count(); n > 0; --n) {
    // Into a local first: the order in which a call's arguments are evaluated is open, and the
    // name comes before the script in the file.
    std::string name = r.S();
    macros.Add(new TMacroDef(name, r.Script()));
  }
}

// Of macros, filters and options only the toolchain's own are written; AllMacros, Filters and
// VisitRoot are filled again by ReadToolchain.
void WriteToolchain(TWriter& w, const TToolChain& tc) {
  for (const std::string* s : {&tc.Name, &tc.Abbrev, &tc.DoilVersion, &tc.BinDir, &tc.IncDir, &tc.LibDir, &tc.ObjSuffix,
                               &tc.GlobalScripts, &tc.Group, &tc.Caption})
    w.S(*s);
  w.U(static_cast<uint64_t>(tc.Tools->OwnTools.Count()));
  for (const TTool* t : tc.Tools->OwnTools) {
    w.S(t->Id), w.S(t->SuffixSrc), w.S(t->SuffixDest);
    w.Script(t->EnableScript.get());
    w.U(t->DependMethod);
    w.U(static_cast<uint64_t>(t->Actions.Count()));
    for (const TToolAction* a : t->Actions) w.S(a->ActionText);
    WriteMacros(w, t->Macros);
    w.S(t->StageName), w.S(t->SuffixReports), w.S(t->SubToolchain);
  }
  WriteMacros(w, tc.Tools->OwnMacros);
  w.U(static_cast<uint64_t>(tc.FileFilters->OwnFilters.Count()));
  for (const TFileFilter* f : tc.FileFilters->OwnFilters) w.S(f->Filter), w.S(f->Caption);
  w.U(static_cast<uint64_t>(tc.GlobalTooltips->Items.Count()));
  for (const TGlobalTooltip* t : tc.GlobalTooltips->Items) w.S(t->Id), w.S(t->Text);
  w.List(tc.Includes);
  w.B(tc.IncludeOnly), w.B(tc.HideDialog);
  w.U(tc.ToolReferences.size());
  for (const TToolReference& ref : tc.ToolReferences) w.S(ref.Id), w.S(ref.Place);
  w.U(tc.GlobalScriptSources.size());
  for (const TScriptSource& source : tc.GlobalScriptSources) {
    w.Place(source.Place);
    w.I(source.Lines);
  }
  WriteOption(w, *tc.Options->OwnRoot);
}

std::unique_ptr<TToolChain> ReadToolchain(TReader& r) {
  auto tc = std::make_unique<TToolChain>();
  for (std::string* s : {&tc->Name, &tc->Abbrev, &tc->DoilVersion, &tc->BinDir, &tc->IncDir, &tc->LibDir, &tc->ObjSuffix,
                         &tc->GlobalScripts, &tc->Group, &tc->Caption})
    *s = r.S();
  for (int n = r.Count(); n > 0; --n) {
    TTool& t = *tc->Tools->AddTool();
    t.Id = r.S(), t.SuffixSrc = r.S(), t.SuffixDest = r.S();
    t.EnableScript = r.Script();
    const uint64_t method = r.U();
    if (method > dmGnuAsm) throw EBadDefinitionCache();
    t.DependMethod = static_cast<uint8_t>(method);
    for (int a = r.Count(); a > 0; --a) t.AddAction()->ActionText = r.S();
    ReadMacros(r, t.Macros);
    t.StageName = r.S(), t.SuffixReports = r.S(), t.SubToolchain = r.S();
  }
  ReadMacros(r, tc->Tools->OwnMacros);
  // AllMacros gets the same objects, not copies, as Filters and VisitRoot do further down; a
  // change to one shows through both lists.
  for (TMacroDef* m : tc->Tools->OwnMacros) tc->Tools->AllMacros.Add(m);
  for (int n = r.Count(); n > 0; --n) {
    TFileFilter* f = tc->FileFilters->OwnFilters.Add(new TFileFilter);
    f->Filter = r.S(), f->Caption = r.S();
    tc->FileFilters->Filters.Add(f);
  }
  for (int n = r.Count(); n > 0; --n) {
    std::string id = r.S();
    tc->GlobalTooltips->Add(id, r.S());
  }
  r.List(tc->Includes);
  tc->IncludeOnly = r.B(), tc->HideDialog = r.B();
  for (int n = r.Count(); n > 0; --n) {
    std::string id = r.S();
    tc->ToolReferences.push_back({id, r.S()});
  }
  for (int n = r.Count(); n > 0; --n) {
    TScriptSource source;
    source.Place = r.Place();
    source.Lines = r.Int();
    tc->GlobalScriptSources.push_back(std::move(source));
  }
  TOptionGroup& root = *tc->Options->OwnRoot;
  if (r.U() != okGroup) throw EBadDefinitionCache();
  ReadOption(r, root, 0);
  for (TOption* o : root.Children) tc->Options->VisitRoot->Children.Add(o);
  return tc;
}

// The stamp of the library (or program) this code is part of: a cache written by another build is not read.
// Found among the loaded objects by the address of this function (dladdr would search the symbol table).
const TFileStamp& OwnBuildStamp() {
  // Worked out at the first call and kept for the life of the process. When no loaded object holds
  // the address, the stamp is a default one; reading and writing of the cache both stop if its
  // Valid is false.
  static const TFileStamp stamp = [] {
    struct TFind {
      uintptr_t Address;
      std::string Path;
    } find{reinterpret_cast<uintptr_t>(&OwnBuildStamp), {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          auto* f = static_cast<TFind*>(data);
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& ph = info->dlpi_phdr[i];
            const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
            // p_vaddr is relative to where the object was loaded, so dlpi_addr is added. A segment
            // that starts at 0x1000 with p_memsz 0x200 holds 0x1000 to 0x11FF; the address 0x1200
            // is already outside.
            if (ph.p_type != PT_LOAD || f->Address < start || f->Address >= start + ph.p_memsz) continue;
            // the program itself has no name here
            f->Path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
            return 1;
          }
          return 0;
        },
        &find);
    return find.Path.empty() ? TFileStamp() : TFileStamp::OfPath(find.Path);
  }();
  return stamp;
}

}  // namespace

std::string CachedDefinitionFileName(const std::string& path) {
  return rtl::AddSlash(ScriptCacheFolder()) + CachePathMark(path) + ".tcd";
}

std::unique_ptr<TToolChain> ReadCachedDefinition(const std::string& path, const TFileStamp& stamp) {
  if (!IsScriptCacheEnabled() || !stamp.Valid || !OwnBuildStamp().Valid) return nullptr;
  std::string data;
  try {
    if (!classlib::ReadFileIfRegular(CachedDefinitionFileName(path), data)) return nullptr;
  } catch (...) {
    return nullptr;
  }
  const std::string_view magic(kMagic);
  // Nine more for the eight hex digits and the LF. The magic has 33 characters, so the digits
  // stand at 33 to 40, the LF at 41, and the body starts at 42.
  const size_t bodyStart = magic.size() + 9;
  // The length is tested first, so the later parts do not index or cut past the end. The checksum,
  // which has to go over the whole body, comes last and is only worked out when the magic and the
  // LF fit.
  if (data.size() < bodyStart || data.compare(0, magic.size(), magic) != 0 || data[bodyStart - 1] != '\n' ||
      data.compare(magic.size(), 8, CacheHex(CacheCrc32(std::string_view(data).substr(bodyStart)), 8)) != 0)
    return nullptr;
  std::unique_ptr<TToolChain> toolchain;
  try {
    TReader r(std::string_view(data).substr(bodyStart));
    // These reads must come in the order of WriteCachedDefinition: path, definition stamp, build
    // stamp. The || goes left to right and stops at the first mismatch, so the toolchain in a
    // stale file is not built.
    if (r.S() != path || !(r.Stamp() == stamp) || !(r.Stamp() == OwnBuildStamp())) return nullptr;
    toolchain = ReadToolchain(r);
    // Bytes left over mean that reader and writer do not agree on the fields, even though the
    // checksum held.
    if (!r.AtEnd()) return nullptr;
  } catch (const EBadDefinitionCache&) {
    return nullptr;
  }
  // After the checks and outside the try, so that a file turned down builds no index and reports
  // nothing from it.
  toolchain->BuildOptionIndex();
  return toolchain;
}

void WriteCachedDefinition(const TToolChain& toolchain, const std::string& path, const TFileStamp& stamp) {
  if (!IsScriptCacheEnabled() || !stamp.Valid || !OwnBuildStamp().Valid) return;
  try {
    // The whole body is built in memory first, because its checksum has to stand in the line
    // before it.
    TWriter w;
    w.S(path);
    w.Stamp(stamp);
    w.Stamp(OwnBuildStamp());
    WriteToolchain(w, toolchain);
    classlib::ForceDirectories(ScriptCacheFolder());
    platform::WriteFileAtomically(CachedDefinitionFileName(path),
                                  kMagic + CacheHex(CacheCrc32(w.Out), 8) + "\n" + w.Out, platform::TDurability::Volatile);
  } catch (...) {
    // Only a cost: the definition is read again next time.
  }
}

}  // namespace toolchain
