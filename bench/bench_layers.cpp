// The pointer table and the layer hashes against std::unordered_map, and layer sets against the same
// four-partition model built on std::unordered_set, with std::bitset<83> (the legacy layers) as the floor.
#include <benchmark/benchmark.h>

#include <array>
#include <bitset>
#include <cctype>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/layer_set.h"

namespace {

using classlib::IPtr;
using design::TV7_Layer;

// Keys: layers (standard first, then extended signal layers and internal planes) or addresses 16 bytes apart.
std::vector<uintptr_t> Keys(int64_t n, bool layers) {
  // With layers on, i from 0 to 81 gives IDs 1 to 82, i = 82 starts at SignalLayer(32), and i =
  // 65585 starts at InternalPlaneLayer(17), so only the largest size, 100,000, reaches the planes.
  std::vector<uintptr_t> keys;
  // The array is static so that the addresses used as keys stay valid after the return. Its length
  // bounds n when layers is false: a size above 100,000 in TableArgs needs a longer array here.
  static std::vector<std::array<char, 16>> blocks(100000);
  for (int64_t i = 0; i < n; ++i) {
    if (!layers) keys.push_back(reinterpret_cast<uintptr_t>(&blocks[static_cast<size_t>(i)]));
    else if (i < 82) keys.push_back(static_cast<uintptr_t>(i + 1));
    else if (i - 82 < 65503) keys.push_back(design::SignalLayer(i - 82 + 32).ID);
    else keys.push_back(design::InternalPlaneLayer(i - 82 - 65503 + 17).ID);
  }
  return keys;
}

// ---- tables ----

template <class Table>
void Fill(Table& t, const std::vector<uintptr_t>& keys) {
  // Setting the low bit makes each stored value odd and never zero, so a hit differs from the 0
  // that TStdTable returns for a missing key.
  for (uintptr_t k : keys) t.SetValue(k, k | 1);
}
// Gives std::unordered_map the SetValue and GetValue calls of the pointer tables, so that Fill,
// Lookups and Updates compile unchanged for both sides.
struct TStdTable {
  std::unordered_map<uintptr_t, uintptr_t> Map;
  // Reserving up front keeps rehashing out of Fill, since every caller passes the number of keys
  // it is about to insert.
  explicit TStdTable(int32_t capacity) { Map.reserve(static_cast<size_t>(capacity)); }
  void SetValue(uintptr_t k, uintptr_t v) { Map[k] = v; }
  uintptr_t GetValue(uintptr_t k) {
    // find is used because operator[] would insert the missing key and so change the table during
    // a lookup.
    auto it = Map.find(k);
    return it == Map.end() ? 0 : it->second;
  }
};

// The table holds every key before timing starts, so each lookup is a hit, asked for in the order
// of insertion.
template <class Table>
void Lookups(benchmark::State& state) {
  const bool layers = state.range(1) != 0;
  auto keys = Keys(state.range(0), layers);
  Table t(static_cast<int32_t>(keys.size()));
  Fill(t, keys);
  for (auto _ : state)
    for (uintptr_t k : keys) benchmark::DoNotOptimize(t.GetValue(k));
  // Counting keys rather than passes makes the rates at different table sizes comparable per
  // lookup.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

template <class Table>
void Updates(benchmark::State& state) {
  auto keys = Keys(state.range(0), state.range(1) != 0);
  Table t(static_cast<int32_t>(keys.size()));
  // Filling first means that the timed SetValue calls overwrite existing entries and never grow
  // the table.
  Fill(t, keys);
  // Fill stored odd values and n stays even, growing by 2 a pass, so every write changes the value
  // it replaces.
  uintptr_t n = 2;
  for (auto _ : state) {
    for (uintptr_t k : keys) t.SetValue(k, n);
    n += 2;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void WalkPointerTable(benchmark::State& state) {
  auto keys = Keys(state.range(0), state.range(1) != 0);
  design::TLayerHash t(false, static_cast<int32_t>(keys.size()), 0);
  Fill(t, keys);
  for (auto _ : state) {
    uintptr_t sum = 0;
    // The iterator is used up by one walk, so each pass makes a new one. MoveNext comes before the
    // first GetData.
    design::TBucketListIterator it(&t);
    while (it.MoveNext()) sum += it.GetData();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
void WalkStdTable(benchmark::State& state) {
  auto keys = Keys(state.range(0), state.range(1) != 0);
  TStdTable t(static_cast<int32_t>(keys.size()));
  Fill(t, keys);
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (const auto& [k, v] : t.Map) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

// The base table (standard layers share bucket 0) and the layer hash (its own hash of the layer value).
struct TBaseTable : design::TCustomPointerBucketList {
  explicit TBaseTable(int32_t capacity) : TCustomPointerBucketList(capacity) {}
};
struct TLayerTable : design::TLayerHash {
  explicit TLayerTable(int32_t capacity) : TLayerHash(false, capacity, 0) {}
};

// The order of the arguments matters: the benchmarks read the key count from range(0) and the kind
// of key from range(1). Two kinds at six sizes give twelve runs for each registration.
void TableArgs(benchmark::internal::Benchmark* b) {
  for (int64_t layers : {1, 0})
    for (int64_t n : {8, 32, 128, 1000, 10000, 100000}) b->Args({n, layers});
}
BENCHMARK_TEMPLATE(Lookups, TLayerTable)->Apply(TableArgs);
BENCHMARK_TEMPLATE(Lookups, TBaseTable)->Apply(TableArgs);
BENCHMARK_TEMPLATE(Lookups, TStdTable)->Apply(TableArgs);
BENCHMARK_TEMPLATE(Updates, TLayerTable)->Apply(TableArgs);
BENCHMARK_TEMPLATE(Updates, TStdTable)->Apply(TableArgs);
BENCHMARK(WalkPointerTable)->Apply(TableArgs);
BENCHMARK(WalkStdTable)->Apply(TableArgs);

// ---- layer sets ----

// The same model on std::unordered_set: per family an include-all flag, Included and Excluded.
struct TModelSet {
  // While All is false a layer is a member only if it is in Inc; while All is true it is a member
  // unless it is in Exc. Include, Exclude and Combine record only exceptions to All, so they add
  // nothing to Exc of a part without All, nor to Inc of a part with it.
  struct TPart {
    bool All = false;
    std::unordered_set<uint32_t> Inc, Exc;
  };
  std::array<TPart, 4> Parts;
  // The result indexes both Parts and kNames, so the two must keep the same order. Mechanical is
  // tested first and therefore wins if a layer also passes a later test.
  static size_t Kind(TV7_Layer L) {
    if (design::IsMechanicalLayer(L)) return 1;
    if (design::IsSignalLayer(L)) return 0;
    if (design::IsInternalPlaneLayer(L)) return 2;
    return 3;
  }
  bool Contains(TV7_Layer L) const {
    const TPart& p = Parts[Kind(L)];
    if (p.Inc.count(L.ID)) return true;
    if (p.Exc.count(L.ID)) return false;
    return p.All;
  }
  void Include(TV7_Layer L) {
    TPart& p = Parts[Kind(L)];
    // With All set, taking the layer out of Exc is enough to make it a member again; an entry in
    // Inc would be redundant.
    if (!p.All) p.Inc.insert(L.ID);
    p.Exc.erase(L.ID);
  }
  void Exclude(TV7_Layer L) {
    TPart& p = Parts[Kind(L)];
    // Without All, absence from Inc already means excluded, so there is nothing to record.
    if (p.All) p.Exc.insert(L.ID);
    p.Inc.erase(L.ID);
  }
  // Builds any set operation from op, which maps membership in this set and in b to membership in
  // the result. Only the listed layers are visited, since all others in a family follow the two
  // All flags.
  template <class Op>
  TModelSet Combine(const TModelSet& b, Op op) const {
    TModelSet r;
    for (size_t k = 0; k < 4; ++k) {
      const TPart &x = Parts[k], &y = b.Parts[k];
      TPart& z = r.Parts[k];
      // This is the answer for every layer that none of the four tables lists. For a union of All
      // without layer 5 and a plain set holding 5, All becomes true, and 5 gives op(false, true) =
      // true, so no exception is stored.
      z.All = op(x.All, y.All);
      for (const auto* s : {&x.Inc, &x.Exc, &y.Inc, &y.Exc})
        for (uint32_t id : *s) {
          // An id found in several tables is evaluated again with the same result, and inserting
          // it twice has no effect.
          const bool m = op(Contains(TV7_Layer(id)), b.Contains(TV7_Layer(id)));
          if (m && !z.All) z.Inc.insert(id);
          else if (!m && z.All) z.Exc.insert(id);
        }
    }
    return r;
  }
  bool Empty() const {
    for (const TPart& p : Parts)
      if (p.All || !p.Inc.empty()) return false;
    return true;
  }
  // The empty second operand only fills the parameter, as op ignores it. A part with Inc {7} and
  // All false becomes All true with Exc {7}.
  TModelSet Complement() const { return Combine(TModelSet(), [](bool a, bool) { return !a; }); }
  // Two sets are equal when neither has a member outside the other. This compares members, so it
  // does not depend on the walk order of the tables.
  bool EqualTo(const TModelSet& b) const {
    return Combine(b.Complement(), [](bool x, bool y) { return x && y; }).Empty() &&
           b.Combine(Complement(), [](bool x, bool y) { return x && y; }).Empty();
  }
  // The stored form the layer sets write: per family its include-all flag and its two tables, each table
  // as "SerializeLayerHash.Version=2,ClassName=TLayerHash" followed by ",layer=1" items.
  static constexpr const char* kNames[4] = {"Signal", "Mechanical", "Internal", "Standard"};
  // The text may hold no '_', because Read splits the whole form at that character.
  static constexpr const char* kHashHead = "SerializeLayerHash.Version=2,ClassName=TLayerHash";
  // The items follow the walk order of the unordered set, so equal models can write their items in
  // a different order.
  static void WriteHash(std::string& out, const std::unordered_set<uint32_t>& ids) {
    out += kHashHead;
    for (uint32_t id : ids) {
      out += ',';
      out += std::to_string(design::ToInteger_ForSave(TV7_Layer(id)));
      out += "=1";
    }
  }
  // An empty model gives "Signal.All~0_Mechanical.All~0_Internal.All~0_Standard.All~0"; empty
  // tables are left out altogether.
  std::string Write() const {
    std::string out;
    for (size_t k = 0; k < 4; ++k) {
      const TPart& p = Parts[k];
      if (k) out += '_';
      out += kNames[k];
      out += p.All ? ".All~-1" : ".All~0";
      if (!p.Inc.empty()) {
        ((out += '_') += kNames[k]) += ".Include~";
        WriteHash(out, p.Inc);
      }
      if (!p.Exc.empty()) {
        ((out += '_') += kNames[k]) += ".Exclude~";
        WriteHash(out, p.Exc);
      }
    }
    return out;
  }
  // Reads "_"-separated "name~value" items; a table's items are ","-separated "layer=value" pairs after
  // its two header pairs.
  static TModelSet Read(const std::string& text) {
    TModelSet s;
    size_t pos = 0;
    // The last item sets pos to size + 1, which ends the loop. Empty text makes one pass with an
    // empty item, which is skipped.
    while (pos <= text.size()) {
      size_t end = text.find('_', pos);
      if (end == std::string::npos) end = text.size();
      const std::string item = text.substr(pos, end - pos);
      pos = end + 1;
      // The first '.' and '~' are the ones wanted: the table header after the '~' has a dot of its
      // own.
      const size_t tilde = item.find('~'), dot = item.find('.');
      if (tilde == std::string::npos || dot == std::string::npos || dot > tilde) continue;
      const std::string family = item.substr(0, dot), field = item.substr(dot + 1, tilde - dot - 1);
      size_t k = 0;
      while (k < 4 && family != kNames[k]) ++k;
      if (k == 4) continue;
      const std::string value = item.substr(tilde + 1);
      if (field == "All") {
        s.Parts[k].All = value == "-1";
        continue;
      }
      auto* target = field == "Include" ? &s.Parts[k].Inc : field == "Exclude" ? &s.Parts[k].Exc : nullptr;
      if (!target) continue;
      size_t at = 0;
      while (at < value.size()) {
        size_t next = value.find(',', at);
        if (next == std::string::npos) next = value.size();
        const std::string pair = value.substr(at, next - at);
        at = next + 1;
        const size_t eq = pair.find('=');
        // The header pairs start with a letter and are dropped here. A minus sign is let through
        // because saved layer numbers are parsed as signed.
        if (eq == std::string::npos || pair.empty() || !(std::isdigit(static_cast<unsigned char>(pair[0])) || pair[0] == '-'))
          continue;
        // WriteHash saved the layer through ToInteger_ForSave, so the number is converted back
        // before its ID goes into the table.
        target->insert(design::CreateFromInteger_ForSave(std::stoll(pair.substr(0, eq))).ID);
      }
    }
    return s;
  }
};

// Cycles through the three kinds: n = 2 gives signal layer 1 and mechanical layer 2, and i = 2
// adds the layer with ID 35. The layers for a smaller n are a prefix of those for a larger one.
std::vector<TV7_Layer> SetLayers(int64_t n) {
  std::vector<TV7_Layer> v;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t f = i % 3;
    v.push_back(f == 0 ? design::SignalLayer(1 + i) : f == 1 ? design::MechanicalLayer(1 + i)
                                                        : TV7_Layer(static_cast<uint32_t>(33 + i % 40)));
  }
  return v;
}

IPtr<design::IPCB_LayerSet> MakeSet(const std::vector<TV7_Layer>& layers) {
  IPtr<design::IPCB_LayerSet> s = design::LayerSetUtils()->CreateLayerSet();
  // Starting with all signal layers makes excluded signal layers real exceptions, so the runs
  // cover both include and exclude entries.
  s->IncludeSignalLayers();
  for (size_t i = 0; i < layers.size(); ++i) i % 2 ? s->Include(layers[i]) : s->Exclude(layers[i]);
  return s;
}
TModelSet MakeModel(const std::vector<TV7_Layer>& layers) {
  TModelSet m;
  // Must be set before the loop, as Exclude records nothing in a part without All. The steps
  // mirror MakeSet, which ModelStoredForm relies on when it compares the two.
  m.Parts[0].All = true;
  for (size_t i = 0; i < layers.size(); ++i) i % 2 ? m.Include(layers[i]) : m.Exclude(layers[i]);
  return m;
}

void SetMembership(benchmark::State& state) {
  auto layers = SetLayers(state.range(0));
  auto s = MakeSet(layers);
  for (auto _ : state)
    for (TV7_Layer L : layers) benchmark::DoNotOptimize(s->Contains(L));
}
void ModelMembership(benchmark::State& state) {
  auto layers = SetLayers(state.range(0));
  auto m = MakeModel(layers);
  for (auto _ : state)
    for (TV7_Layer L : layers) benchmark::DoNotOptimize(m.Contains(L));
}
void BitsetMembership(benchmark::State& state) {
  auto layers = SetLayers(state.range(0));
  std::bitset<83> b;
  // The remainder keeps extended layer IDs inside the 83 bits, as set and test throw beyond them.
  // Different layers may share a bit, so this gives a cost to compare with, not the same
  // membership.
  for (TV7_Layer L : layers) b.set(L.ID % 83);
  for (auto _ : state)
    for (TV7_Layer L : layers) benchmark::DoNotOptimize(b.test(L.ID % 83));
}
void SetIncludeExclude(benchmark::State& state) {
  auto layers = SetLayers(state.range(0));
  // Each pass includes creating and releasing the set, not just its Include and Exclude calls.
  for (auto _ : state) benchmark::DoNotOptimize(MakeSet(layers));
}
void ModelIncludeExclude(benchmark::State& state) {
  auto layers = SetLayers(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(MakeModel(layers));
}
void BitsetIncludeExclude(benchmark::State& state) {
  auto layers = SetLayers(state.range(0));
  for (auto _ : state) {
    std::bitset<83> b;
    for (size_t i = 0; i < layers.size(); ++i) b.set(layers[i].ID % 83, i % 2 != 0);
    benchmark::DoNotOptimize(b);
  }
}
void SetAlgebra(benchmark::State& state) {
  // The second operand is built from the first half of the same layers, so the operands overlap.
  auto a = MakeSet(SetLayers(state.range(0))), b = MakeSet(SetLayers(state.range(0) / 2));
  for (auto _ : state) {
    benchmark::DoNotOptimize(a->Union(b.Get()));
    benchmark::DoNotOptimize(a->Intersection(b.Get()));
  }
}
void ModelAlgebra(benchmark::State& state) {
  auto a = MakeModel(SetLayers(state.range(0))), b = MakeModel(SetLayers(state.range(0) / 2));
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.Combine(b, [](bool x, bool y) { return x || y; }));
    benchmark::DoNotOptimize(a.Combine(b, [](bool x, bool y) { return x && y; }));
  }
}
void BitsetAlgebra(benchmark::State& state) {
  std::bitset<83> a, b;
  for (TV7_Layer L : SetLayers(state.range(0))) a.set(L.ID % 83);
  for (TV7_Layer L : SetLayers(state.range(0) / 2)) b.set(L.ID % 83);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a | b);
    benchmark::DoNotOptimize(a & b);
  }
}
void SetEqualTo(benchmark::State& state) {
  auto a = MakeSet(SetLayers(state.range(0)));
  auto b = a->Replicate();
  for (auto _ : state) benchmark::DoNotOptimize(a->EqualTo(b.Get()));
}
void ModelEqualTo(benchmark::State& state) {
  auto a = MakeModel(SetLayers(state.range(0)));
  // Equal operands make the first intersection in EqualTo empty, so the second one is computed
  // too.
  auto b = a;
  for (auto _ : state) benchmark::DoNotOptimize(a.EqualTo(b));
}
void SetStoredForm(benchmark::State& state) {
  auto a = MakeSet(SetLayers(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(design::LayerSetUtils()->DeserializeFromString(a->SerializeToString()));
}
void ModelStoredForm(benchmark::State& state) {
  auto a = MakeModel(SetLayers(state.range(0)));
  // Both sides must handle the same text (the walk orders of the tables may differ): as long, and the
  // model reads the set's text to the same members.
  const std::string setText = MakeSet(SetLayers(state.range(0)))->SerializeToString();
  const TModelSet fromSet = TModelSet::Read(setText);
  // Different walk orders only permute the items, so equal lengths are expected even where the
  // texts differ.
  bool same = a.Write().size() == setText.size();
  for (TV7_Layer L : SetLayers(state.range(0))) same = same && fromSet.Contains(L) == a.Contains(L);
  // An error set before the timed loop keeps the loop from running, so a mismatch reports no time.
  if (!same) state.SkipWithError("the model writes another stored form than the layer set");
  for (auto _ : state) benchmark::DoNotOptimize(TModelSet::Read(a.Write()));
}

void SetArgs(benchmark::internal::Benchmark* b) {
  for (int64_t n : {2, 20, 100}) b->Arg(n);
}
BENCHMARK(SetMembership)->Apply(SetArgs);
BENCHMARK(ModelMembership)->Apply(SetArgs);
BENCHMARK(BitsetMembership)->Apply(SetArgs);
BENCHMARK(SetIncludeExclude)->Apply(SetArgs);
BENCHMARK(ModelIncludeExclude)->Apply(SetArgs);
BENCHMARK(BitsetIncludeExclude)->Apply(SetArgs);
BENCHMARK(SetAlgebra)->Apply(SetArgs);
BENCHMARK(ModelAlgebra)->Apply(SetArgs);
BENCHMARK(BitsetAlgebra)->Apply(SetArgs);
BENCHMARK(SetEqualTo)->Apply(SetArgs);
BENCHMARK(ModelEqualTo)->Apply(SetArgs);
BENCHMARK(SetStoredForm)->Apply(SetArgs);
BENCHMARK(ModelStoredForm)->Apply(SetArgs);

}  // namespace

BENCHMARK_MAIN();
