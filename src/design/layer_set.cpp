/*
 * Represents sets of layers, including unbounded ones such as "every signal layer but one". A set
 * has four partitions (signal, mechanical, internal, standard), and each holds an include-all flag
 * with hashes of the layers that are put in or taken out by name. Include and Exclude change the
 * set itself and return it for chaining, while union, intersection and complement build new sets
 * partition by partition. A set can be written as text and read back, and the shared utility and
 * factory objects at the end are the entry points for making sets.
 */
#include "design/layer_set.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "classlib/string_list.h"
#include "classlib/sysutils.h"

namespace design {

using classlib::E_UNEXPECTED;
using classlib::MakeInterfaced;
using classlib::S_OK;

QL_DEFINE_CLASS(EPCB_LayerSetException, classlib::Exception)
QL_DEFINE_CLASS(TSetPartition, classlib::TObject)
QL_DEFINE_CLASS(TPCB_LayerSetBase, classlib::TInterfacedObject)

namespace {

// Indexed by TSetPartitionKind, so the order must follow that enumeration. These names go into the
// saved text and must match the literals in ReadPartition, or saved sets no longer read back.
const char* const kStoredNames[cSetPartitionCount] = {"Signal", "Mechanical", "Internal", "Standard"};
const char* const kReadableNames[cSetPartitionCount] = {"Signal Layers", "Mechanical Layers",
                                                        "Internal Plane Layers", "Standard Layers"};

// Being a member means having a key in the hash. Members are marked with 1 because it differs from
// the default 0, which such a hash may leave out.
std::unique_ptr<TLayerHash> NewHash() { return std::make_unique<TLayerHash>(false, 8, 0); }

// Copies the keys in the hash's visiting order; a missing hash gives an empty list.
std::vector<TV7_Layer> Keys(const TLayerHash* hash) {
  std::vector<TV7_Layer> keys;
  if (hash) hash->VisitItems([&](uintptr_t key, uintptr_t) { keys.push_back(TV7_Layer(static_cast<uint32_t>(key))); });
  return keys;
}

// Visit(layer) for each key of a hash that may be missing.
template <class F>
void VisitLayers(const TLayerHash* hash, F Visit) {
  if (hash) hash->VisitItems([&](uintptr_t key, uintptr_t) { Visit(TV7_Layer(static_cast<uint32_t>(key))); });
}

// Exists is not declared const although it just looks the key up, hence the cast.
bool Has(const TLayerHash* hash, TV7_Layer L) { return hash && const_cast<TLayerHash*>(hash)->Exists(L); }

// A decimal integer of 32 bits (signed or unsigned), optionally signed.
bool TryDecimal(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // A sign alone is no number. Ten digits at most keep the sum far below the limit of 64 bits, so
  // the loop cannot overflow.
  if (i == text.size() || text.size() - i > 10) return false;
  int64_t v = 0;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    v = v * 10 + (text[k] - '0');
  }
  if (text[0] == '-') v = -v;
  // "4294967295" and "-2147483648" pass; "4294967296" and "-2147483649" do not. The output is left
  // untouched on failure.
  if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX)) return false;
  value = v;
  return true;
}

// SameText for the reader's inner loop (case ignored: ASCII letters folded), without a call per character.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i], y = b[i];
    if (x == y) continue;
    // Setting bit 0x20 folds letters, but it also maps '@' onto '`'. The range test keeps such
    // pairs different.
    const char lx = static_cast<char>(x | 0x20);
    if (lx != static_cast<char>(y | 0x20) || lx < 'a' || lx > 'z') return false;
  }
  return true;
}

// Numbers come first: 0 is False and anything else True, so the "-1" that SerializeToString writes
// reads as True. Other text must be "True" or "False" in any case.
bool TryBoolean(std::string_view text, bool& value) {
  int64_t n = 0;
  if (TryDecimal(text, n)) {
    value = n != 0;
    return true;
  }
  if (SameName(text, "True") || SameName(text, "False")) {
    value = SameName(text, "True");
    return true;
  }
  return false;
}

// The items of a stored list as name and value, split at the first separator. A text without quotes and
// blanks (the form this unit writes) is cut in place; any other goes through the delimited-text rule,
// whose items the list keeps.
struct TPairList {
  // Items holds views into either the caller's text or these strings, so the text must outlive the
  // list.
  std::vector<std::string> Unquoted;
  std::vector<std::pair<std::string_view, std::string_view>> Items;

  TPairList(std::string_view text, char delimiter, char separator) {
    Items.reserve(8);
    // CutPlain would make one nameless item of an empty text, so that case goes to SplitDelimited.
    if (!text.empty() && CutPlain(text, delimiter, separator)) return;
    // CutPlain may have added items before it met a character that it cannot handle.
    Items.clear();
    Unquoted = classlib::SplitDelimited(text, delimiter);
    for (std::string_view item : Unquoted) Add(item, separator);
  }
  // A copy's views would still point into the strings of the list it was copied from.
  TPairList(const TPairList&) = delete;

 private:
  void Add(std::string_view item, char separator) {
    // Just the first separator splits: "a=b=c" gives "a" and "b=c". Without a separator the value
    // is empty.
    const size_t at = item.find(separator);
    if (at == std::string_view::npos)
      Items.emplace_back(item, std::string_view());
    else
      Items.emplace_back(item.substr(0, at), item.substr(at + 1));
  }
  // One pass over a text without quotes and blanks; False at the first character that needs the rule.
  bool CutPlain(std::string_view text, char delimiter, char separator) {
    // Most characters are letters and digits: one table look-up passes them.
    static constexpr auto kOrdinary = [] {
      std::array<bool, 256> t{};
      // Characters up to 32 stay False, so the fast skip halts at blanks and control characters
      // and the test below sees them.
      for (int c = 33; c < 256; ++c) t[static_cast<size_t>(c)] = true;
      for (char c : {'"', ',', '=', '_', '~'}) t[static_cast<unsigned char>(c)] = false;
      return t;
    }();
    // The skip is usable only if it halts at both the delimiter and the separator; with others it
    // would run past them, so each character is then tested singly.
    const bool tableKnows = !kOrdinary[static_cast<unsigned char>(delimiter)] && !kOrdinary[static_cast<unsigned char>(separator)];
    size_t start = 0, split = std::string_view::npos;
    // Runs one step past the last character to close the final item: "a~1_b~2" gives (a, 1) and
    // (b, 2), and "a_" gives "a" and an empty item.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (tableKnows)
        while (i < text.size() && kOrdinary[static_cast<unsigned char>(text[i])]) ++i;
      if (i == text.size() || text[i] == delimiter) {
        std::string_view item = text.substr(start, i - start);
        if (split == std::string_view::npos)
          Items.emplace_back(item, std::string_view());
        else
          Items.emplace_back(item.substr(0, split - start), item.substr(split - start + 1));
        start = i + 1;
        split = std::string_view::npos;
        continue;
      }
      const char c = text[i];
      if (c == '"' || static_cast<unsigned char>(c) <= 32) return false;
      if (c == separator && split == std::string_view::npos) split = i;
    }
    return true;
  }

 public:
  // The value of the first item of that name (case ignored); nullptr when there is none.
  const std::string_view* ValueOf(std::string_view name) const {
    // The pointer returned leads into Items and is good only as long as this list.
    for (const auto& item : Items)
      if (SameName(item.first, name)) return &item.second;
    return nullptr;
  }
};

enum class TSetOp { Union, Intersection, Complement };

// Complement looks at a alone, so b may be False for want of a second operand.
bool Apply(TSetOp op, bool a, bool b) {
  switch (op) {
    case TSetOp::Union: return a || b;
    case TSetOp::Intersection: return a && b;
    default: return !a;
  }
}

// One partition of op(A, B): the include-all flag follows the operation, and every layer either operand
// names is decided by membership, so that the result agrees with Contains whatever the operands hold.
void Combine(TSetOp op, const TSetPartition& a, const TSetPartition* b, TSetPartition* r) {
  // Expects r to be fresh. Layers that neither operand names follow the flags alone and need no
  // visit. Example: all signal layers but Top, united with {Top}: the flag is True, Top is a
  // member by way of b, and so no exception is recorded and the result is full.
  r->IncludeAll = Apply(op, a.IncludeAll, b && b->IncludeAll);
  // Records a layer only where it departs from the result's flag, so a result has inclusions or
  // exclusions but never both.
  auto decide = [&](TV7_Layer L) {
    const bool member = Apply(op, a.Contains(L), b && b->Contains(L));
    if (member && !r->IncludeAll) {
      if (!r->Included) r->Included = NewHash();
      r->Included->SetLayerValue(L, 1);
    } else if (!member && r->IncludeAll) {
      if (!r->Excluded) r->Excluded = NewHash();
      r->Excluded->SetLayerValue(L, 1);
    }
  };
  VisitLayers(a.Included.get(), decide);
  VisitLayers(a.Excluded.get(), decide);
  if (b) {
    VisitLayers(b->Included.get(), decide);
    VisitLayers(b->Excluded.get(), decide);
  }
}

// Whether two partitions hold the same layers: the same include-all flag and the same answer for every
// layer either one names.
bool SameMembers(const TSetPartition& a, const TSetPartition& b) {
  // Different flags disagree on the layers that neither side names, so no comparison of names
  // could make the two equal.
  if (a.IncludeAll != b.IncludeAll) return false;
  bool same = true;
  auto check = [&](TV7_Layer L) { same = same && a.Contains(L) == b.Contains(L); };
  VisitLayers(a.Included.get(), check);
  VisitLayers(a.Excluded.get(), check);
  VisitLayers(b.Included.get(), check);
  VisitLayers(b.Excluded.get(), check);
  return same;
}

// Builds a new set and leaves the operands as they were; b is missing only for a complement.
IPtr<IPCB_LayerSet> Combine(TSetOp op, TPCB_LayerSetBase& a, TPCB_LayerSetBase* b) {
  IPtr<TPCB_LayerSetBase> r = TPCB_LayerSetBase::New();
  for (int32_t k = 0; k < cSetPartitionCount; ++k) {
    const auto kind = static_cast<TSetPartitionKind>(k);
    Combine(op, a.PartitionOf(kind), b ? &b->PartitionOf(kind) : nullptr, &r->PartitionOf(kind));
  }
  return IPtr<IPCB_LayerSet>(r.Get());
}

// The caller gets either S_OK with a result or E_UNEXPECTED with nil, and no exception.
template <class F>
HRESULT Guarded(IPtr<IPCB_LayerSet>& Result, F f) {
  Result = nullptr;
  try {
    Result = f();
    return S_OK;
  } catch (...) {
    Result = nullptr;
    return E_UNEXPECTED;
  }
}

}  // namespace

// ---------------------------------------------------------------- partitions

std::unique_ptr<TSetPartition> TSetPartition::Replicate() const {
  auto r = std::make_unique<TSetPartition>();
  r->CopyFrom(*this);
  return r;
}

// Makes hashes of its own, so that later changes to one partition do not reach the other. Other
// must be a different partition, because the hashes here are dropped before Other's are read.
void TSetPartition::CopyFrom(const TSetPartition& Other) {
  IncludeAll = Other.IncludeAll;
  Included.reset();
  Excluded.reset();
  if (Other.Included) {
    Included = NewHash();
    Other.Included->CopyTo(*Included, nullptr);
  }
  if (Other.Excluded) {
    Excluded = NewHash();
    Other.Excluded->CopyTo(*Excluded, nullptr);
  }
}

// Moves the hashes instead of copying them, which leaves Other without its exceptions; meant for a
// source that is about to go.
void TSetPartition::TakeFrom(TSetPartition& Other) {
  IncludeAll = Other.IncludeAll;
  Included = std::move(Other.Included);
  Excluded = std::move(Other.Excluded);
}

// An inclusion wins over an exclusion, and the flag decides for layers that neither hash names.
// EffectiveExclusions, IsFull and Exclude all depend on this order.
bool TSetPartition::Contains(TV7_Layer L) const {
  if (Has(Included.get(), L)) return true;
  if (Has(Excluded.get(), L)) return false;
  return IncludeAll;
}

// Leaves out exclusions that an inclusion overrides, since Contains does not heed them.
std::vector<TV7_Layer> TSetPartition::EffectiveExclusions() const {
  std::vector<TV7_Layer> out;
  VisitLayers(Excluded.get(), [&](TV7_Layer L) {
    if (!Has(Included.get(), L)) out.push_back(L);
  });
  return out;
}

// A partition without the flag is never full, however many layers it lists. Exclusions do no harm
// as long as an inclusion overrides each of them.
bool TSetPartition::IsFull() const {
  if (!IncludeAll) return false;
  bool full = true;
  VisitLayers(Excluded.get(), [&](TV7_Layer L) { full = full && Has(Included.get(), L); });
  return full;
}

void TSetPartition::Reset(bool All) {
  IncludeAll = All;
  Included.reset();
  Excluded.reset();
}

// Expects a single layer. Contains, Include and Exclude deal with the group values before they
// come here, and ReadHash drops groups first.
TSetPartitionKind SetPartitionKind(TV7_Layer L) {
  if (IsMechanicalLayer(L)) return spMechanical;
  if (IsSignalLayer(L)) return spSignal;
  if (IsInternalPlaneLayer(L)) return spInternal;
  QL_ASSERT(L.Family() == 0 && !IsLayerGroup(L), "");
  return spStandard;
}

// Gives the object behind the interface as a plain pointer. It holds no reference, so the caller
// must keep S alive while using it.
TPCB_LayerSetBase* SetObject(IPCB_LayerSet* S) {
  if (!S) return nullptr;
  IPtr<ILayerSetObject> object = classlib::Supports<ILayerSetObject>(S);
  QL_ASSERT(object, "");
  return object->GetObject();
}

// ---------------------------------------------------------------- the set

TPCB_LayerSetBase::TPCB_LayerSetBase() = default;

TSetPartition& TPCB_LayerSetBase::PartitionFor(TV7_Layer L) { return PartitionOf(SetPartitionKind(L)); }

IPtr<IPCB_LayerSet> TPCB_LayerSetBase::Create(const TV6_LayerSet& LayerSet) {
  IPtr<TPCB_LayerSetBase> s = New();
  s->Include(LayerSet);
  return IPtr<IPCB_LayerSet>(s.Get());
}

// A missing set stands for all layers in the set operations, so its complement is a set with
// nothing put in. A set that does not offer ILayerSetObject gives the same.
IPtr<IPCB_LayerSet> TPCB_LayerSetBase::Complement(IPCB_LayerSet* SetA) {
  IPtr<ILayerSetObject> object = SetA ? classlib::Supports<ILayerSetObject>(SetA) : IPtr<ILayerSetObject>();
  if (!object) return IPtr<IPCB_LayerSet>(New().Get());
  return object->GetObject()->Complement();
}

// With a missing operand the result is all layers, in keeping with nil as the full set.
IPtr<IPCB_LayerSet> TPCB_LayerSetBase::Union(IPCB_LayerSet* SetA, IPCB_LayerSet* SetB) {
  TPCB_LayerSetBase* a = SetObject(SetA);
  TPCB_LayerSetBase* b = SetObject(SetB);
  if (!a || !b) return New()->IncludeAllLayers();
  return a->Union(SetB);
}

// A missing operand does not restrict the other one, which is then returned as a copy so that the
// caller may change the result freely.
IPtr<IPCB_LayerSet> TPCB_LayerSetBase::Intersection(IPCB_LayerSet* SetA, IPCB_LayerSet* SetB) {
  TPCB_LayerSetBase* a = SetObject(SetA);
  TPCB_LayerSetBase* b = SetObject(SetB);
  if (!a && !b) return New()->IncludeAllLayers();
  if (!a) return b->Replicate();
  if (!b) return a->Replicate();
  return a->Intersection(SetB);
}

// For a group the question is whether the whole group is in the set; for a single layer the
// partition that owns it answers.
bool TPCB_LayerSetBase::Contains(TV7_Layer L) {
  if (L == cGroup_All) return IsAllLayers();
  if (L == cGroup_Electrical) return PartitionOf(spSignal).IsFull() && PartitionOf(spInternal).IsFull();
  if (L == cGroup_Signal) return PartitionOf(spSignal).IsFull();
  if (L == cGroup_InternalPlanes) return PartitionOf(spInternal).IsFull();
  if (L == cGroup_Mechanical) return PartitionOf(spMechanical).IsFull();
  if (L == cGroup_Mid) {
    const TSetPartition& signal = PartitionOf(spSignal);
    // The mid group needs the include-all flag, and Top and Bottom are the only exclusions it
    // tolerates. All signal layers but Top contain it; all but mid layer 3 do not.
    if (!signal.IncludeAll) return false;
    for (TV7_Layer x : signal.EffectiveExclusions())
      if (x != cV7_TopLayer && x != cV7_BottomLayer) return false;
    return true;
  }
  return PartitionFor(L).Contains(L);
}

// Takes the layers from the iterator's present position on, without a reset, and leaves it at its
// end. A missing iterator adds nothing.
IPCB_LayerSet* TPCB_LayerSetBase::Include(IPCB_LayerIterator* I) {
  if (I)
    while (I->Next()) Include(I->Layer());
  return Self();
}

IPCB_LayerSet* TPCB_LayerSetBase::Include(TV7_Layer L) {
  if (L == cGroup_All) return IncludeAllLayers();
  if (L == cGroup_Electrical) {
    IncludeSignalLayers();
    return IncludeInternalPlaneLayers();
  }
  if (L == cGroup_Signal) return IncludeSignalLayers();
  if (L == cGroup_InternalPlanes) return IncludeInternalPlaneLayers();
  if (L == cGroup_Mechanical) return IncludeMechanicalLayers();
  if (L == cGroup_Mid) {
    // Read first, because IncludeSignalLayers resets the partition and forgets them. With Top in
    // and Bottom out, the result is all signal layers with Bottom excluded.
    const bool top = Contains(cV7_TopLayer), bottom = Contains(cV7_BottomLayer);
    IncludeSignalLayers();
    if (!top) Exclude(cV7_TopLayer);
    if (!bottom) Exclude(cV7_BottomLayer);
    return Self();
  }
  TSetPartition& p = PartitionFor(L);
  // With the flag set, dropping the exclusion is enough; without it the layer must be named. Any
  // exclusion is removed either way, which keeps a layer from standing in both hashes.
  if (!p.IncludeAll) {
    if (!p.Included) p.Included = NewHash();
    p.Included->SetLayerValue(L, 1);
  }
  if (p.Excluded) p.Excluded->RemoveLayer(L);
  return Self();
}

IPCB_LayerSet* TPCB_LayerSetBase::Include(TLayerPartitionSet P) {
  // Bit i stands for partition i: P = 5 includes PartitionLayer(0) and PartitionLayer(2). Where
  // that layer is a group, Include takes in the whole group.
  for (uint32_t i = 0; i < 32; ++i)
    if (P & (1u << i)) {
      QL_ASSERT(i < static_cast<uint32_t>(cPartitionCount), "");
      Include(PartitionLayer(static_cast<int32_t>(i)));
    }
  return Self();
}

IPCB_LayerSet* TPCB_LayerSetBase::IncludeA(const std::vector<TV7_Layer>& Layers) {
  for (TV7_Layer L : Layers) Include(L);
  return Self();
}

// The union is a fresh set that nobody else holds, so its hashes can be taken over, and u keeps it
// alive meanwhile. Passing this same set is fine. A missing Other makes this set hold all layers.
IPCB_LayerSet* TPCB_LayerSetBase::Include(IPCB_LayerSet* Other) {
  IPtr<IPCB_LayerSet> u = Union(Other);
  TPCB_LayerSetBase* r = SetObject(u.Get());
  for (size_t k = 0; k < FPartitions.size(); ++k) FPartitions[k].TakeFrom(r->FPartitions[k]);
  return Self();
}

IPCB_LayerSet* TPCB_LayerSetBase::Exclude(TV7_Layer L) {
  if (L == cGroup_All) {
    // the whole set goes
    for (auto& p : FPartitions) p.Reset(false);
    return Self();
  }
  if (L == cGroup_Electrical) {
    ExcludeSignalLayers();
    return ExcludeInternalPlaneLayers();
  }
  if (L == cGroup_Signal) return ExcludeSignalLayers();
  if (L == cGroup_InternalPlanes) return ExcludeInternalPlaneLayers();
  if (L == cGroup_Mechanical) return ExcludeMechanicalLayers();
  if (L == cGroup_Mid) {
    // the mid layers go; top and bottom stay as they were
    const bool top = Contains(cV7_TopLayer), bottom = Contains(cV7_BottomLayer);
    ExcludeSignalLayers();
    if (top) Include(cV7_TopLayer);
    if (bottom) Include(cV7_BottomLayer);
    return Self();
  }
  TSetPartition& p = PartitionFor(L);
  // With the flag set the layer must be named as an exclusion. An inclusion is removed in both
  // cases, since Contains would let it win over the exclusion.
  if (p.IncludeAll) {
    if (!p.Excluded) p.Excluded = NewHash();
    p.Excluded->SetLayerValue(L, 1);
  }
  if (p.Included) p.Included->RemoveLayer(L);
  return Self();
}

IPCB_LayerSet* TPCB_LayerSetBase::ExcludeA(const std::vector<TV7_Layer>& Layers) {
  for (TV7_Layer L : Layers) Exclude(L);
  return Self();
}

IPCB_LayerSet* TPCB_LayerSetBase::Exclude(TLayerPartitionSet P) {
  for (uint32_t i = 0; i < 32; ++i)
    if (P & (1u << i)) {
      QL_ASSERT(i < static_cast<uint32_t>(cPartitionCount), "");
      Exclude(PartitionLayer(static_cast<int32_t>(i)));
    }
  return Self();
}

// Works on partitions 1 to 16; members from other partitions stay. Exclude(cGroup_All) is the call
// that empties the whole set.
IPCB_LayerSet* TPCB_LayerSetBase::ExcludeAllLayers() { return Exclude(PartitionRange(1, 16)); }

// A partition with the flag set counts as unbounded even if it has exclusions.
bool TPCB_LayerSetBase::IsFinite() {
  return std::none_of(FPartitions.begin(), FPartitions.end(), [](const auto& p) { return p.IncludeAll; });
}

// Without include-all flags the Included hashes list exactly the members, so walking them is
// enough. Partitions without such a hash pass nil, which the iterator skips. The reference to this
// set keeps the hashes' owner alive as long as the iterator.
IPtr<IPCB_LayerIterator> TPCB_LayerSetBase::LayerIterator() {
  if (!IsFinite()) throw EPCB_LayerSetException("Iterating an infinite layer set");
  std::vector<TCustomLayerHash*> hashes;
  for (auto& p : FPartitions) hashes.push_back(p.Included.get());
  return IPtr<IPCB_LayerIterator>(
      MakeInterfaced<TLayerSetIterator>(std::move(hashes), IPtr<IInterface>(static_cast<IPCB_LayerSet*>(this))).Get());
}

TV7_Layer TPCB_LayerSetBase::GetFirstLayer() {
  if (IsEmpty()) return cV7_NoLayer;
  if (IsFinite()) {
    IPtr<IPCB_LayerIterator> it = LayerIterator();
    return it->Next() ? it->Layer() : cV7_NoLayer;
  }
  // An unbounded set cannot be walked, so likely layers are tried in this fixed order. The set of
  // all layers therefore gives internal plane 1 and not Top.
  for (TV7_Layer L : {InternalPlaneLayer(1), MechanicalLayer(1), cV7_TopOverlay, cV7_TopLayer})
    if (Contains(L)) return L;
  // none of those: the first member by index of an include-all partition, then of a finite one
  if (PartitionOf(spSignal).IncludeAll)
    for (int64_t i = 1; i <= 65535; ++i)
      if (Contains(SignalLayer(i))) return SignalLayer(i);
  // The search by index is bounded, so a partition whose exclusions cover the whole range still
  // comes to an end.
  if (PartitionOf(spMechanical).IncludeAll)
    for (int64_t i = 1; i <= 65535; ++i)
      if (Contains(MechanicalLayer(i))) return MechanicalLayer(i);
  if (PartitionOf(spInternal).IncludeAll)
    for (int64_t i = 1; i <= 65535; ++i)
      if (Contains(InternalPlaneLayer(i))) return InternalPlaneLayer(i);
  if (PartitionOf(spStandard).IncludeAll)
    for (int32_t p = 0; p < cPartitionCount; ++p) {
      // These partitions belong to the signal, internal and mechanical families, which were
      // searched above.
      if (p >= eV7_TopLayer && p <= eMechanicalLayers) continue;
      if (Contains(PartitionLayer(p))) return PartitionLayer(p);
    }
  for (auto& p : FPartitions)
    if (!p.IncludeAll && p.IncludedCount() > 0) return Keys(p.Included.get()).front();
  return cV7_NoLayer;
}

// Resetting also drops the single layers named earlier: excluding Top and then including the
// signal family brings Top back.
void TPCB_LayerSetBase::IncludeFamily(TSetPartitionKind K) { PartitionOf(K).Reset(true); }
void TPCB_LayerSetBase::ExcludeFamily(TSetPartitionKind K) { PartitionOf(K).Reset(false); }

IPCB_LayerSet* TPCB_LayerSetBase::ExcludeSignalLayers() {
  ExcludeFamily(spSignal);
  return Self();
}
IPCB_LayerSet* TPCB_LayerSetBase::ExcludeMechanicalLayers() {
  ExcludeFamily(spMechanical);
  return Self();
}
IPCB_LayerSet* TPCB_LayerSetBase::ExcludeInternalPlaneLayers() {
  ExcludeFamily(spInternal);
  return Self();
}
IPCB_LayerSet* TPCB_LayerSetBase::IncludeSignalLayers() {
  IncludeFamily(spSignal);
  return Self();
}
IPCB_LayerSet* TPCB_LayerSetBase::IncludeMiscLayers() { return IncludeStandardLayers(); }
IPCB_LayerSet* TPCB_LayerSetBase::IncludeMechanicalLayers() {
  IncludeFamily(spMechanical);
  return Self();
}
IPCB_LayerSet* TPCB_LayerSetBase::IncludeInternalPlaneLayers() {
  IncludeFamily(spInternal);
  return Self();
}
IPCB_LayerSet* TPCB_LayerSetBase::IncludeStandardLayers() {
  IncludeFamily(spStandard);
  return Self();
}
IPCB_LayerSet* TPCB_LayerSetBase::IncludeAllLayers() {
  IncludeStandardLayers();
  IncludeInternalPlaneLayers();
  IncludeMechanicalLayers();
  return IncludeSignalLayers();
}

// True as soon as one plane is named or the flag is set, unlike Contains(cGroup_InternalPlanes),
// which asks for the whole family.
bool TPCB_LayerSetBase::ContainsInternalPlaneLayers() {
  const TSetPartition& p = PartitionOf(spInternal);
  return p.IncludeAll || p.IncludedCount() > 0;
}

IPtr<IPCB_LayerSet> TPCB_LayerSetBase::Complement() { return Combine(TSetOp::Complement, *this, nullptr); }

IPtr<IPCB_LayerSet> TPCB_LayerSetBase::Intersection(IPCB_LayerSet* Other) {
  TPCB_LayerSetBase* b = SetObject(Other);
  if (!b) return Replicate();
  return Combine(TSetOp::Intersection, *this, b);
}

IPtr<IPCB_LayerSet> TPCB_LayerSetBase::Union(IPCB_LayerSet* Other) {
  TPCB_LayerSetBase* b = SetObject(Other);
  if (!b) return New()->IncludeAllLayers();
  return Combine(TSetOp::Union, *this, b);
}

bool TPCB_LayerSetBase::IsAllLayers() {
  return std::all_of(FPartitions.begin(), FPartitions.end(), [](const auto& p) { return p.IsFull(); });
}

// A set flag means not empty, whatever is excluded. Exclusions without the flag take nothing away
// and are not looked at.
bool TPCB_LayerSetBase::IsEmpty() {
  return std::all_of(FPartitions.begin(), FPartitions.end(),
                     [](const auto& p) { return !p.IncludeAll && p.IncludedCount() == 0; });
}

IPtr<IPCB_LayerSet> TPCB_LayerSetBase::Replicate() {
  IPtr<TPCB_LayerSetBase> r = New();
  for (size_t k = 0; k < FPartitions.size(); ++k) r->FPartitions[k].CopyFrom(FPartitions[k]);
  return IPtr<IPCB_LayerSet>(r.Get());
}

// A listing for people; DeserializeFromString reads the form that SerializeToString writes. The
// signs + and - mark layers named as included and excluded.
std::string TPCB_LayerSetBase::ToString() {
  std::string out;
  for (int32_t k = 0; k < cSetPartitionCount; ++k) {
    const TSetPartition& p = FPartitions[static_cast<size_t>(k)];
    out += std::string(kReadableNames[k]) + (p.IncludeAll ? " Include All : Exceptions" : " Exclude All : Exceptions") +
           "\r\n";
    for (TV7_Layer L : Keys(p.Included.get())) out += " + " + LayerName(L) + "\r\n";
    for (TV7_Layer L : Keys(p.Excluded.get())) out += " - " + LayerName(L) + "\r\n";
  }
  return out;
}

// This ∩ ¬Other and Other ∩ ¬This both empty: partition by partition, the same include-all flag and the
// same answer for every layer that either names.
bool TPCB_LayerSetBase::EqualTo(IPCB_LayerSet* Other) {
  TPCB_LayerSetBase* b = SetObject(Other);
  // A missing set counts as all layers here too.
  if (!b) return IsAllLayers();
  for (size_t k = 0; k < FPartitions.size(); ++k)
    if (!SameMembers(FPartitions[k], b->FPartitions[k])) return false;
  return true;
}

bool TPCB_LayerSetBase::EqualTo(TLayerPartitionSet P) {
  IPtr<IPCB_LayerSet> other = LayerSetUtils()->FromPartitions(P);
  return EqualTo(other.Get());
}

// Written straight out: the items hold digits, names and "=", "~", "," and ".", nothing that the quoting
// rule would quote.
void AppendLayerHash(std::string& out, TCustomLayerHash& Hash, const std::string& ClassName) {
  (out += "SerializeLayerHash.Version=2,ClassName=") += ClassName;
  // Room for a 32-bit number with its sign: "-2147483648" takes 11 characters.
  char digits[16];
  Hash.VisitItems([&](uintptr_t key, uintptr_t value) {
    out += ',';
    out.append(digits, std::to_chars(digits, digits + sizeof digits, ToInteger_ForSave(TV7_Layer(static_cast<uint32_t>(key)))).ptr);
    out += '=';
    out.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(value)).ptr);
  });
}

std::string SerializeLayerHash(TCustomLayerHash& Hash, const std::string& ClassName) {
  std::string out;
  AppendLayerHash(out, Hash, ClassName);
  return out;
}

// An item joins name and value with "~", and "_" parts the items, so the "," and "=" inside a
// hash's text survive the outer cut. A set without hashes or flags gives
// "Signal.All~0_Mechanical.All~0_Internal.All~0_Standard.All~0".
std::string TPCB_LayerSetBase::SerializeToString() {
  static const std::string kClass = "TLayerHash";
  std::string out;
  out.reserve(128);
  for (int32_t k = 0; k < cSetPartitionCount; ++k) {
    const TSetPartition& p = FPartitions[static_cast<size_t>(k)];
    const char* name = kStoredNames[k];
    if (k) out += '_';
    ((out += name) += ".All~") += p.IncludeAll ? "-1" : "0";
    if (p.Included) {
      ((out += '_') += name) += ".Include~";
      AppendLayerHash(out, *p.Included, kClass);
    }
    if (p.Excluded) {
      ((out += '_') += name) += ".Exclude~";
      AppendLayerHash(out, *p.Excluded, kClass);
    }
  }
  return out;
}

IPCB_LayerSet* TPCB_LayerSetBase::Include(const TV6_LayerSet& S) {
  for (int32_t c = 0; c < cV6_LayerCount; ++c)
    if (S.test(static_cast<size_t>(c))) Include(FromV6Layer(c));
  return Self();
}

IPCB_LayerSet* TPCB_LayerSetBase::IncludeV6(TV6_Layer L) { return Include(FromV6Layer(L)); }

namespace {

// Reads one stored hash into Target, keeping only layers of the given set partition.
void ReadHash(std::string_view text, TSetPartitionKind kind, std::unique_ptr<TLayerHash>& target) {
  const TPairList entries(text, ',', '=');
  // A filled "Text" item means that the entries are keyed by layer name; otherwise the keys are
  // saved layer numbers.
  const std::string_view* names = entries.ValueOf("Text");
  const bool byName = names && !names->empty();
  target = NewHash();
  for (const auto& [name, valueText] : entries.Items) {
    int64_t value = 0;
    // Also passes over the heading item "ClassName=TLayerHash", whose value is no number.
    // "SerializeLayerHash.Version=2" gets past this test but fails as a layer number below.
    if (!TryDecimal(valueText, value)) continue;
    TV7_Layer layer;
    if (byName) {
      layer = LayerFromName(name);
      if (layer == cV7_NoLayer) continue;
    } else {
      int64_t stored = 0;
      if (!TryDecimal(name, stored)) continue;
      layer = CreateFromInteger_ForSave(stored);
    }
    // a layer filed under another partition (or a group) is no member of this one
    if (IsLayerGroup(layer) || SetPartitionKind(layer) != kind) continue;
    target->SetLayerValue(layer, static_cast<uintptr_t>(static_cast<intptr_t>(value)));
  }
}

void ReadPartition(TSetPartition& p, TSetPartitionKind kind, const TPairList& items) {
  // The three name tables are indexed by kind and must keep the order of TSetPartitionKind.
  static const std::string kAll[] = {"Signal.All", "Mechanical.All", "Internal.All", "Standard.All"};
  static const std::string kInclude[] = {"Signal.Include", "Mechanical.Include", "Internal.Include", "Standard.Include"};
  static const std::string kExclude[] = {"Signal.Exclude", "Mechanical.Exclude", "Internal.Exclude", "Standard.Exclude"};
  const std::string_view* all = items.ValueOf(kAll[kind]);
  bool includeAll = false;
  // Without a readable flag the partition stays as it was, and its include and exclude lists are
  // not read either.
  if (!all || !TryBoolean(*all, includeAll)) return;
  p.IncludeAll = includeAll;
  const std::string_view* include = items.ValueOf(kInclude[kind]);
  if (include && !include->empty()) ReadHash(*include, kind, p.Included);
  const std::string_view* exclude = items.ValueOf(kExclude[kind]);
  if (exclude && !exclude->empty()) ReadHash(*exclude, kind, p.Excluded);
}

}  // namespace

// Text that cannot be read raises no error here: a partition without a usable flag simply stays as
// New made it. The items are views into S, which lives through the whole call.
IPtr<IPCB_LayerSet> TPCB_LayerSetBase::DeserializeFromString(const std::string& S) {
  IPtr<TPCB_LayerSetBase> set = New();
  const TPairList items(S, '_', '~');
  for (int32_t k = 0; k < cSetPartitionCount; ++k) {
    const auto kind = static_cast<TSetPartitionKind>(k);
    ReadPartition(set->PartitionOf(kind), kind, items);
  }
  return IPtr<IPCB_LayerSet>(set.Get());
}

// ---------------------------------------------------------------- factories

namespace {

IPtr<IPCB_LayerSet> NewSet() { return IPtr<IPCB_LayerSet>(TPCB_LayerSetBase::New().Get()); }

// Made at first use. Plain globals, not statics of a function: letting them go at the library's end makes
// nothing when they were never used (a build uses neither).
constinit IPtr<IPCB_LayerSetUtils> gUtils;
constinit IPtr<IPCB_Factory> gFactory;

IPtr<IPCB_LayerSetUtils>& TheUtils() { return gUtils; }
IPtr<IPCB_Factory>& TheFactory() { return gFactory; }

}  // namespace

// Include returns a plain pointer to the set. The temporary from NewSet keeps the set alive until
// the returned reference has been made, so the chain must stay within one expression; the
// functions below rely on the same.
IPtr<IPCB_LayerSet> TLayerSetUtils::SingleLayer(TV7_Layer L) { return NewSet()->Include(L); }
IPtr<IPCB_LayerSet> TLayerSetUtils::FromPartitions(TLayerPartitionSet P) { return NewSet()->Include(P); }
IPtr<IPCB_LayerSet> TLayerSetUtils::FromLayerArray(const std::vector<TV7_Layer>& Layers) {
  return NewSet()->IncludeA(Layers);
}
IPtr<IPCB_LayerSet> TLayerSetUtils::FromV6LayerSet(const TV6_LayerSet& S) { return NewSet()->Include(S); }
IPtr<IPCB_LayerSet> TLayerSetUtils::FromLayerIterator(IPCB_LayerIterator* I) { return NewSet()->Include(I); }
IPtr<IPCB_LayerSet> TLayerSetUtils::Complement(IPCB_LayerSet* A) { return TPCB_LayerSetBase::Complement(A); }
IPtr<IPCB_LayerSet> TLayerSetUtils::Union(IPCB_LayerSet* A, IPCB_LayerSet* B) {
  return TPCB_LayerSetBase::Union(A, B);
}
IPtr<IPCB_LayerSet> TLayerSetUtils::Intersection(IPCB_LayerSet* A, IPCB_LayerSet* B) {
  return TPCB_LayerSetBase::Intersection(A, B);
}
// A missing operand counts as all layers, so the answer is then whether the other set is empty;
// two missing ones are not disjoint.
bool TLayerSetUtils::Disjoint(IPCB_LayerSet* A, IPCB_LayerSet* B) { return Intersection(A, B)->IsEmpty(); }
bool TLayerSetUtils::Equal(IPCB_LayerSet* A, IPCB_LayerSet* B) {
  // Nothing of B lies outside A, and nothing of A lies outside B. If A is missing, its complement
  // is empty and the second test holds only for a full B.
  return Disjoint(Complement(A).Get(), B) && Disjoint(A, Complement(B).Get());
}
IPtr<IPCB_LayerSet> TLayerSetUtils::CreateLayerSet() { return NewSet(); }
IPtr<IPCB_LayerSet> TLayerSetUtils::NonEditableLayers() {
  IPtr<IPCB_LayerSet> s = NewSet();
  // Both ends count, so eight layer codes are mapped and added.
  for (TV6_Layer c = 75; c <= 82; ++c) s->IncludeV6(c);
  return s;
}
IPtr<IPCB_LayerSet> TLayerSetUtils::EmptyLayers() { return NewSet(); }
IPtr<IPCB_LayerSet> TLayerSetUtils::InternalPlaneLayers() { return NewSet()->IncludeInternalPlaneLayers(); }
IPtr<IPCB_LayerSet> TLayerSetUtils::AllLayers() { return NewSet()->IncludeAllLayers(); }
IPtr<IPCB_LayerSet> TLayerSetUtils::SignalLayers() { return NewSet()->IncludeSignalLayers(); }
IPtr<IPCB_LayerSet> TLayerSetUtils::StandardLayers() { return NewSet()->IncludeStandardLayers(); }
IPtr<IPCB_LayerSet> TLayerSetUtils::MechanicalLayers() { return NewSet()->IncludeMechanicalLayers(); }
IPtr<IPCB_LayerSet> TLayerSetUtils::DeserializeFromString(const std::string& S) {
  return TPCB_LayerSetBase::DeserializeFromString(S);
}
std::string TLayerSetUtils::SerializeToString(IPCB_LayerSet* ASet) { return ASet ? ASet->SerializeToString() : ""; }

HRESULT TPCBFactory::CreateLayerSet(IPtr<IPCB_LayerSet>& Result) {
  return Guarded(Result, [] { return NewSet(); });
}
HRESULT TPCBFactory::SingleLayerSet(TV7_Layer L, IPtr<IPCB_LayerSet>& Result) {
  return Guarded(Result, [&] { return LayerSetUtils()->SingleLayer(L); });
}
// This and SignalLayers return the set directly, so an exception reaches the caller instead of
// becoming a result code.
IPtr<IPCB_LayerSet> TPCBFactory::AllLayers() { return LayerSetUtils()->AllLayers(); }
IPtr<IPCB_LayerSet> TPCBFactory::SignalLayers() { return LayerSetUtils()->SignalLayers(); }
HRESULT TPCBFactory::FromPartitions(TLayerPartitionSet P, IPtr<IPCB_LayerSet>& Result) {
  return Guarded(Result, [&] { return LayerSetUtils()->FromPartitions(P); });
}
HRESULT TPCBFactory::FromV6LayerSet(const TV6_LayerSet& S, IPtr<IPCB_LayerSet>& Result) {
  return Guarded(Result, [&] { return LayerSetUtils()->FromV6LayerSet(S); });
}

// The object is shared by later callers and keeps no state of its own in the methods above, which
// build a new set for each result.
IPtr<IPCB_LayerSetUtils> LayerSetUtils() {
  IPtr<IPCB_LayerSetUtils>& utils = TheUtils();
  if (!utils) utils = MakeInterfaced<TLayerSetUtils>().Get();
  return utils;
}

IPtr<IPCB_Factory> PCBFactory() {
  IPtr<IPCB_Factory>& factory = TheFactory();
  if (!factory) factory = MakeInterfaced<TPCBFactory>().Get();
  return factory;
}

// Gives up the module's references; callers that still hold one keep their object, and a later
// call to either accessor makes a new one.
void FinalizeLayerSets() {
  TheUtils().Reset();
  TheFactory().Reset();
}

}  // namespace design
