/*
 * Checks sets of board layers in three ways: against fixed stored and readable texts, through
 * single operations with known answers, and against a small reference model. Include and Exclude
 * change the set in place and hand it back, so calls chain; Union, Intersection and Complement are
 * used for the set they return. The model keeps, for each of four layer families, an include-all
 * flag and the exceptions to it. TModelRun applies the same random operations to a real set and
 * its model, then compares their answers, including those of the set after it has been written and
 * read back.
 */
#include "design/layer_set.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace design {
namespace {

using classlib::EAssertionFailed;

IPtr<IPCB_LayerSet> NewSet() { return LayerSetUtils()->CreateLayerSet(); }

// ---------------------------------------------------------------- golden texts

TEST(LayerSet, StoredFormOfTopAndBottom) {
  IPtr<IPCB_LayerSet> s = NewSet()->Include(cV7_TopLayer)->Include(cV7_BottomLayer);
  // The keys are stored layer integers, not layer IDs: top is 0x01000001, which is 16777217, and
  // bottom is 0x0100FFFF, which is 16842751. The other three partitions have no exceptions here
  // and are written as their .All item alone.
  EXPECT_EQ(s->SerializeToString(),
            "Signal.All~0_Signal.Include~SerializeLayerHash.Version=2,ClassName=TLayerHash,16777217=1,16842751=1_"
            "Mechanical.All~0_Internal.All~0_Standard.All~0");
}

TEST(LayerSet, EmptySetTexts) {
  IPtr<IPCB_LayerSet> s = NewSet();
  EXPECT_TRUE(s->IsEmpty());
  EXPECT_TRUE(s->IsFinite());
  EXPECT_EQ(s->SerializeToString(), "Signal.All~0_Mechanical.All~0_Internal.All~0_Standard.All~0");
  EXPECT_EQ(s->ToString(),
            "Signal Layers Exclude All : Exceptions\r\nMechanical Layers Exclude All : Exceptions\r\n"
            "Internal Plane Layers Exclude All : Exceptions\r\nStandard Layers Exclude All : Exceptions\r\n");
  EXPECT_TRUE(LayerSetUtils()->DeserializeFromString(s->SerializeToString())->IsEmpty());
  // There is an Include item for the signal partition but no Signal.All item. Without that item
  // the partition's entries are not taken up, so the set stays empty.
  EXPECT_TRUE(LayerSetUtils()->DeserializeFromString("Signal.Include~16777217=1 nothing_else")->IsEmpty());
  EXPECT_EQ(s->GetFirstLayer().ID, cV7_NoLayer.ID);
}

TEST(LayerSet, ReadableForm) {
  IPtr<IPCB_LayerSet> s = NewSet()->IncludeSignalLayers()->Exclude(cV7_TopLayer)->Include(MechanicalLayer(3));
  // Mid layer 5 was not named. It is a member because the signal partition is include-all, with
  // the top layer as its one exception. In the readable text a minus marks an exception to
  // include-all and a plus an exception to exclude-all.
  EXPECT_TRUE(s->Contains(MidLayer(5)));
  EXPECT_TRUE(s->Contains(cV7_BottomLayer));
  EXPECT_FALSE(s->Contains(cV7_TopLayer));
  EXPECT_EQ(s->ToString(),
            "Signal Layers Include All : Exceptions\r\n - Top Layer\r\n"
            "Mechanical Layers Exclude All : Exceptions\r\n + Mechanical Layer 3\r\n"
            "Internal Plane Layers Exclude All : Exceptions\r\nStandard Layers Exclude All : Exceptions\r\n");
}

TEST(LayerSet, HandWrittenStoredForms) {
  // "True" in any case, a quoted item with doubled quotes, blanks and a line break between items, a hash by
  // names, a partition without its ".All" item, an entry filed under the wrong partition, bad values
  const std::string text =
      "Signal.All~TRUE_\"Signal.Exclude~Text=1,\"\"Top Layer=1\"\"\" Mechanical.Include~16908289=1\n"
      "Internal.All~1_Internal.Include~16777217=1_Internal.Exclude~16842753=1_\"Standard.All~false\"_"
      "\"Standard.Include~Text=yes,\"\"top overlay=1\"\",\"\"Multi Layer=7\"\",Bogus=1,\"\"Keep Out Layer=x\"\"\"";
  // Signal is include-all without top. Mechanical has no .All item, so mechanical layer 1 is
  // ignored. Internal is include-all without plane 1 (16842753 is 0x01010001), and its Include
  // entry 16777217 is dropped because that is the top layer. Standard is exclude-all and gains the
  // overlay and the multi layer: the value 7 counts as set, the value x does not.
  IPtr<IPCB_LayerSet> s = LayerSetUtils()->DeserializeFromString(text);
  struct {
    TV7_Layer Layer;
    bool Member;
  } cases[] = {{cV7_TopLayer, false},          {MidLayer(5), true},   {cV7_BottomLayer, true},
               {SignalLayer(900), true},        {MechanicalLayer(1), false}, {InternalPlaneLayer(1), false},
               {InternalPlaneLayer(2), true},   {TV7_Layer(33), true}, {cV7_MultiLayer, true},
               {TV7_Layer(56), false},          {cV7_NoLayer, false}};
  // LayerFromName answers cV7_NoLayer for an unknown name, so the entry Bogus=1 could slip in as
  // that layer. The last case shows that it does not.
  for (const auto& c : cases) EXPECT_EQ(s->Contains(c.Layer), c.Member) << LayerName(c.Layer);
  // The signal and internal partitions are include-all, and one such partition is enough to make a
  // set infinite.
  EXPECT_FALSE(s->IsFinite());
  // the internal partition kept an empty Included hash: it is still written
  EXPECT_NE(s->SerializeToString().find("Internal.Include~SerializeLayerHash.Version=2,ClassName=TLayerHash_"),
            std::string::npos);
  // Item names are matched without regard to case. The whole signal group is a member because the
  // partition is include-all and has no exceptions.
  EXPECT_TRUE(LayerSetUtils()->DeserializeFromString("signal.all~true")->Contains(cGroup_Signal));
  // A bare 5 lacks the 0x01 top byte that stored layer integers carry, so converting it throws.
  // Unlike an entry under the wrong partition, it is not skipped quietly.
  EXPECT_THROW(LayerSetUtils()->DeserializeFromString("Signal.All~0_Signal.Include~5=1"), ELayerException);
}

// ---------------------------------------------------------------- single operations

TEST(LayerSet, GroupsIncludedAndExcluded) {
  // Including the mid group must reach layers that are not named one by one, such as mid layer
  // 300, and still leave out top and bottom. The signal partition therefore becomes include-all
  // with those two as exceptions, which is why the mid group is contained and the signal group is
  // not.
  IPtr<IPCB_LayerSet> mid = NewSet()->Include(cGroup_Mid);
  EXPECT_TRUE(mid->Contains(MidLayer(1)));
  EXPECT_TRUE(mid->Contains(MidLayer(300)));
  EXPECT_FALSE(mid->Contains(cV7_TopLayer));
  EXPECT_FALSE(mid->Contains(cV7_BottomLayer));
  EXPECT_TRUE(mid->Contains(cGroup_Mid));
  EXPECT_FALSE(mid->Contains(cGroup_Signal));

  IPtr<IPCB_LayerSet> all = NewSet()->IncludeAllLayers();
  EXPECT_TRUE(all->IsAllLayers());
  EXPECT_FALSE(all->IsFinite());
  EXPECT_TRUE(all->Contains(cGroup_All));  // answers IsAllLayers
  EXPECT_TRUE(all->Contains(cGroup_Electrical));
  // The exact message matters here, and EXPECT_THROW would check the type alone.
  try {
    all->LayerIterator();
    FAIL() << "no exception";
  } catch (const EPCB_LayerSetException& e) {
    EXPECT_STREQ(e.what(), "Iterating an infinite layer set");
  }

  // excluding the mid layers keeps top and bottom as they were
  IPtr<IPCB_LayerSet> s = NewSet()->IncludeSignalLayers()->Exclude(cV7_BottomLayer)->Exclude(cGroup_Mid);
  EXPECT_TRUE(s->Contains(cV7_TopLayer));
  EXPECT_FALSE(s->Contains(cV7_BottomLayer));
  EXPECT_FALSE(s->Contains(MidLayer(2)));
  // Excluding the mid group switches the signal partition back to exclude-all. The top layer is
  // then a named exception, and the set is finite again.
  EXPECT_TRUE(s->IsFinite());
  EXPECT_TRUE(NewSet()->IncludeAllLayers()->Exclude(cGroup_All)->IsEmpty());

  // ExcludeAllLayers takes partitions 1 to 16: the connect layer goes, the background stays
  IPtr<IPCB_LayerSet> rest = NewSet()->IncludeAllLayers()->ExcludeAllLayers();
  EXPECT_FALSE(rest->Contains(cV7_TopLayer));
  EXPECT_FALSE(rest->Contains(MidLayer(4)));
  EXPECT_FALSE(rest->Contains(InternalPlaneLayer(1)));
  // Standard partitions 14 and 15 stand for layers 73 and 74, so partition 16 is layer 75, the
  // last one taken out, and layer 76 is the first one kept.
  EXPECT_FALSE(rest->Contains(TV7_Layer(75)));
  EXPECT_TRUE(rest->Contains(TV7_Layer(76)));
  EXPECT_TRUE(rest->Contains(cV7_DRCDetailLayer));

  // Partitions are numbered 0 to 26, so bit 27 is the first that names none. The layer value below
  // it belongs to no family or group and is refused in the same way.
  EXPECT_THROW(NewSet()->Include(TLayerPartitionSet(1u << 27)), EAssertionFailed);
  EXPECT_THROW(NewSet()->Include(TV7_Layer(0x02000000)), EAssertionFailed);
}

TEST(LayerSet, FirstLayer) {
  EXPECT_EQ(LayerSetUtils()->SignalLayers()->GetFirstLayer().ID, cV7_TopLayer.ID);
  // Internal plane 1 comes before the top layer in the order in which the usual candidates are
  // tried, so a set holding both answers the plane.
  EXPECT_EQ(LayerSetUtils()->AllLayers()->GetFirstLayer().ID, InternalPlaneLayer(1).ID);
  EXPECT_EQ(NewSet()->Include(MechanicalLayer(9))->GetFirstLayer().ID, MechanicalLayer(9).ID);
  // none of the usual candidates is a member: the first member by index
  IPtr<IPCB_LayerSet> s = NewSet()->IncludeSignalLayers()->Exclude(cV7_TopLayer);
  EXPECT_EQ(s->GetFirstLayer().ID, MidLayer(1).ID);
  EXPECT_TRUE(s->Contains(s->GetFirstLayer()));
  IPtr<IPCB_LayerSet> std = NewSet()->IncludeStandardLayers()->Exclude(cV7_NoLayer)->Exclude(TV7_Layer(33));
  // The standard partition counts cV7_NoLayer, layer 0, as a member. It has to be excluded along
  // with 33 before 34 becomes the lowest index left.
  EXPECT_EQ(std->GetFirstLayer().ID, 34u);
}

TEST(LayerSet, UnionOfFiniteAndIncludeAllPartitions) {
  IPtr<IPCB_LayerSet> top = LayerSetUtils()->SingleLayer(cV7_TopLayer);
  IPtr<IPCB_LayerSet> rest = LayerSetUtils()->SignalLayers()->Exclude(cV7_TopLayer);
  // The second operand is include-all with top as its exception, and the first names top. In the
  // union that exception has to vanish: if it stayed, top would be missing and the signal group
  // would not count as contained.
  IPtr<IPCB_LayerSet> u = LayerSetUtils()->Union(top.Get(), rest.Get());
  EXPECT_TRUE(u->Contains(cV7_TopLayer));
  EXPECT_TRUE(u->Contains(cGroup_Signal));
  EXPECT_TRUE(u->EqualTo(LayerSetUtils()->SignalLayers().Get()));
  // Include with a set as argument changes top itself, so this check has to follow the uses of top
  // as a single layer.
  EXPECT_TRUE(top->Include(rest.Get())->Contains(cV7_TopLayer));
}

TEST(LayerSet, NilOperandsAndFactories) {
  IPtr<IPCB_LayerSet> b = LayerSetUtils()->SingleLayer(cV7_MultiLayer);
  // A nil operand stands for the set of all layers. That makes its union all layers, its
  // intersection with b equal to b, and its complement empty.
  EXPECT_TRUE(TPCB_LayerSetBase::Union(nullptr, b.Get())->IsAllLayers());
  EXPECT_TRUE(TPCB_LayerSetBase::Intersection(nullptr, nullptr)->IsAllLayers());
  EXPECT_TRUE(TPCB_LayerSetBase::Intersection(nullptr, b.Get())->EqualTo(b.Get()));
  EXPECT_TRUE(TPCB_LayerSetBase::Complement(nullptr)->IsEmpty());
  EXPECT_TRUE(LayerSetUtils()->Equal(b.Get(), b->Replicate().Get()));
  EXPECT_TRUE(LayerSetUtils()->Disjoint(b.Get(), b->Complement().Get()));

  IPtr<IPCB_LayerSet> out;
  EXPECT_EQ(PCBFactory()->FromPartitions(PartitionBit(eV7_TopOverlay), out), classlib::S_OK);
  EXPECT_TRUE(out->Contains(TV7_Layer(33)));
  // Bit 30 names no partition. The call fails, and it also clears the set that out still held from
  // the successful call above.
  EXPECT_EQ(PCBFactory()->FromPartitions(1u << 30, out), static_cast<HRESULT>(0x8000FFFF));
  EXPECT_FALSE(out);
  EXPECT_TRUE(out == nullptr);

  TV6_LayerSet v6;
  // V6 numbers are flat: planes start at 39 and mechanical layers at 57, so 40 is plane 2 and 60
  // is mechanical layer 4.
  v6.set(1).set(40).set(60);
  IPtr<IPCB_LayerSet> fromV6 = TPCB_LayerSetBase::Create(v6);
  EXPECT_TRUE(fromV6->Contains(cV7_TopLayer));
  EXPECT_TRUE(fromV6->Contains(InternalPlaneLayer(2)));
  EXPECT_TRUE(fromV6->Contains(MechanicalLayer(4)));
  EXPECT_FALSE(fromV6->Contains(TV7_Layer(2)));
  IPtr<IPCB_LayerSet> fixed = LayerSetUtils()->NonEditableLayers();
  // Layers 75 and 82 are the two ends checked here; the multi layer, 74, lies just below them and
  // must stay out.
  EXPECT_TRUE(fixed->Contains(TV7_Layer(75)) && fixed->Contains(TV7_Layer(82)));
  EXPECT_FALSE(fixed->Contains(cV7_MultiLayer));
  EXPECT_TRUE(LayerSetUtils()->FromPartitions(PartitionBit(eMechanicalLayers))->EqualTo(PartitionBit(eMechanicalLayers)));
}

// ---------------------------------------------------------------- the model

// Each family as an include-all flag and the layers that are the exception to it.
struct TModel {
  struct TPart {
    bool All = false;
    std::set<uint32_t> Except;
  };
  // The index is the family number that Kind returns: 0 signal, 1 mechanical, 2 internal plane, 3
  // everything else.
  std::array<TPart, 4> Parts;

  static int Kind(TV7_Layer L) {
    if (IsMechanicalLayer(L)) return 1;
    if (IsSignalLayer(L)) return 0;
    if (IsInternalPlaneLayer(L)) return 2;
    return 3;
  }
  // A layer is a member when exactly one of two things holds: its family is include-all, or the
  // layer is an exception. With All true and Except {2}, layer 2 gives true != true, so it is out,
  // and layer 3 gives true != false, so it is in.
  bool Has(TV7_Layer L) const {
    const TPart& p = Parts[static_cast<size_t>(Kind(L))];
    return p.All != (p.Except.count(L.ID) > 0);
  }
  // Keeps Except minimal: a layer is listed only while its membership differs from the family
  // flag. The comparison of models and Full both rely on this, since a redundant entry would make
  // equal sets look different.
  void Set(TV7_Layer L, bool member) {
    TPart& p = Parts[static_cast<size_t>(Kind(L))];
    if (member != p.All)
      p.Except.insert(L.ID);
    else
      p.Except.erase(L.ID);
  }
  // Replacing the whole part also drops the exceptions, as including or excluding a complete
  // family must.
  void Family(int k, bool all) { Parts[static_cast<size_t>(k)] = TPart{all, {}}; }
  bool Full(int k) const { return Parts[static_cast<size_t>(k)].All && Parts[static_cast<size_t>(k)].Except.empty(); }
  bool operator==(const TModel& o) const {
    for (size_t k = 0; k < 4; ++k)
      if (Parts[k].All != o.Parts[k].All || Parts[k].Except != o.Parts[k].Except) return false;
    return true;
  }
};

// Beyond the flat numbers the indexes sit at the edges where a layer's form changes. Planes and
// mechanical layers leave the flat range at 17 and signal layers at 32, while signal 65535 is the
// bottom layer, 32. Some layers therefore appear twice, which merely makes them a little likelier
// to be picked.
std::vector<TV7_Layer> Universe() {
  std::vector<TV7_Layer> u;
  for (uint32_t v = 0; v <= 82; ++v) u.push_back(TV7_Layer(v));
  for (uint32_t v : {0x00010018u, 0x00010019u, 0x0001001Au}) u.push_back(TV7_Layer(v));
  for (int64_t i : {17, 31, 32, 65534, 65535}) {
    u.push_back(SignalLayer(i));
    u.push_back(InternalPlaneLayer(i));
    u.push_back(MechanicalLayer(i));
  }
  return u;
}
// Never named by an operation: they show what an include-all partition holds.
const TV7_Layer kUnmentioned[] = {SignalLayer(4000), InternalPlaneLayer(4000), MechanicalLayer(4000)};

class TModelRun {
 public:
  explicit TModelRun(uint32_t seed) : FRandom(seed), FUniverse(Universe()) {}

  // Starts from an empty set and applies zero to seven steps to set and model alike. Step calls
  // back here with a smaller depth to get a second operand, so depth limits the nesting.
  std::pair<IPtr<IPCB_LayerSet>, TModel> RandomSet(int depth) {
    IPtr<IPCB_LayerSet> s = NewSet();
    TModel m;
    const int steps = Pick(8);
    for (int i = 0; i < steps; ++i) Step(s, m, depth);
    return {s, m};
  }

  // The ASSERT macros leave this method but not the test that called it, so callers have to ask
  // HasFatalFailure afterwards.
  void Check(IPCB_LayerSet* s, const TModel& m, const std::string& where) {
    for (TV7_Layer L : FUniverse) ASSERT_EQ(s->Contains(L), m.Has(L)) << where << " " << LayerName(L);
    for (TV7_Layer L : kUnmentioned) ASSERT_EQ(s->Contains(L), m.Has(L)) << where << " " << LayerName(L);
    ASSERT_EQ(s->IsFinite(), !(m.Parts[0].All || m.Parts[1].All || m.Parts[2].All || m.Parts[3].All)) << where;
    bool empty = true, all = true;
    for (const auto& p : m.Parts) {
      empty = empty && !p.All && p.Except.empty();
      all = all && p.All && p.Except.empty();
    }
    ASSERT_EQ(s->IsEmpty(), empty) << where;
    ASSERT_EQ(s->IsAllLayers(), all) << where;
    ASSERT_EQ(s->Contains(cGroup_All), all) << where;
    ASSERT_EQ(s->Contains(cGroup_Signal), m.Full(0)) << where;
    ASSERT_EQ(s->Contains(cGroup_Mechanical), m.Full(1)) << where;
    ASSERT_EQ(s->Contains(cGroup_Electrical), m.Full(0) && m.Full(2)) << where;
    // The mid group is contained when the signal family is include-all and its exceptions are at
    // most top (1) and bottom (32). An exception such as layer 5 is a missing mid layer.
    bool midOnly = m.Parts[0].All;
    for (uint32_t x : m.Parts[0].Except) midOnly = midOnly && (x == 1 || x == 32);
    ASSERT_EQ(s->Contains(cGroup_Mid), midOnly) << where;
    // For an empty set GetFirstLayer answers cV7_NoLayer, which is not a member, so the check
    // would fail there.
    if (!s->IsEmpty()) {
      ASSERT_TRUE(s->Contains(s->GetFirstLayer())) << where;
    }
    ASSERT_TRUE(s->EqualTo(s->Replicate().Get())) << where;
    // Reading the stored text must give the same members and also a set that compares equal,
    // though its entries may be held differently.
    IPtr<IPCB_LayerSet> back = LayerSetUtils()->DeserializeFromString(s->SerializeToString());
    for (TV7_Layer L : FUniverse) ASSERT_EQ(back->Contains(L), m.Has(L)) << where << " read " << LayerName(L);
    ASSERT_TRUE(back->EqualTo(s)) << where;
  }

 private:
  // Gives 0 to n - 1, so n must be positive. Taking the remainder of the raw generator value keeps
  // the sequence the same with every standard library, which the standard distributions do not
  // promise.
  int Pick(int n) { return static_cast<int>(FRandom() % static_cast<uint32_t>(n)); }
  TV7_Layer AnyLayer() { return FUniverse[static_cast<size_t>(Pick(static_cast<int>(FUniverse.size())))]; }

  // Applies one random operation to s and m together. Some branches replace s by a new set, hence
  // the reference to the pointer. Any layer named in a branch must also be in FUniverse, because
  // the combining branch rebuilds exceptions from that list and would lose others.
  void Step(IPtr<IPCB_LayerSet>& s, TModel& m, int depth) {
    const TV7_Layer groups[] = {cGroup_All, cGroup_Electrical, cGroup_Signal, cGroup_InternalPlanes,
                                cGroup_Mechanical, cGroup_Mid};
    // At depth 0 the numbers stop at 6, which rules out the combining default branch and ends the
    // recursion. Otherwise 7, 8 and 9 lead there, three picks in ten.
    switch (Pick(depth > 0 ? 10 : 7)) {
      case 0:
      case 1: {
        TV7_Layer L = AnyLayer();
        s->Include(L);
        m.Set(L, true);
        break;
      }
      case 2: {
        TV7_Layer L = AnyLayer();
        s->Exclude(L);
        m.Set(L, false);
        break;
      }
      case 3: {
        const TV7_Layer g = groups[Pick(6)];
        const bool include = Pick(2) == 0;
        // Read before the family is reset below, which would wipe out what the model knows of
        // these two layers.
        const bool top = m.Has(cV7_TopLayer), bottom = m.Has(cV7_BottomLayer);
        include ? s->Include(g) : s->Exclude(g);
        if (g == cGroup_All) {
          for (int k = 0; k < 4; ++k) m.Family(k, include);
        } else if (g == cGroup_Mid) {
          m.Family(0, include);
          // top and bottom keep their membership either way
          m.Set(cV7_TopLayer, top);
          m.Set(cV7_BottomLayer, bottom);
        } else {
          if (g == cGroup_Electrical || g == cGroup_Signal) m.Family(0, include);
          if (g == cGroup_Electrical || g == cGroup_InternalPlanes) m.Family(2, include);
          if (g == cGroup_Mechanical) m.Family(1, include);
        }
        break;
      }
      case 4: {
        const int k = Pick(4);
        const bool include = Pick(2) == 0;
        if (include) {
          k == 0 ? s->IncludeSignalLayers() : k == 1 ? s->IncludeMechanicalLayers()
              : k == 2 ? s->IncludeInternalPlaneLayers() : s->IncludeMiscLayers();
        } else {
          // For the standard family, k == 3, the exclusion names the partition of cV7_NoLayer
          // alone. The model drops that one layer and leaves the switch before Family could clear
          // the rest.
          k == 0 ? s->ExcludeSignalLayers() : k == 1 ? s->ExcludeMechanicalLayers()
              : k == 2 ? s->ExcludeInternalPlaneLayers() : s->Exclude(PartitionBit(eV7_NoLayer));
          if (k == 3) {
            m.Set(cV7_NoLayer, false);
            break;
          }
        }
        m.Family(k, include);
        break;
      }
      case 5: {
        // standard partitions only: each stands for one layer
        const int p = 6 + Pick(21);
        s->Include(PartitionBit(static_cast<TLayerPartition>(p)));
        m.Set(PartitionLayer(p), true);
        break;
      }
      case 6: {
        // a stored form read back, with an entry filed under the wrong partition
        std::string text = s->SerializeToString();
        // The added entry 16908289 is 0x01020001, mechanical layer 1, which does not belong under
        // Signal. It must be dropped, so the model stays as it is.
        s = LayerSetUtils()->DeserializeFromString(text + "_Signal.Include~16908289=1");
        break;
      }
      default: {
        auto [other, om] = RandomSet(depth - 1);
        TModel r;
        const int op = Pick(4);
        for (int k = 0; k < 4; ++k) {
          const auto& a = m.Parts[static_cast<size_t>(k)];
          const auto& b = om.Parts[static_cast<size_t>(k)];
          // Works out the flags first, because Set below decides by them what counts as an
          // exception. For a union of an include-all and an exclude-all family the flag is true,
          // and a layer absent from both then becomes an exception.
          r.Parts[static_cast<size_t>(k)].All = op == 1 ? a.All && b.All : op == 2 ? !a.All : a.All || b.All;
        }
        std::vector<TV7_Layer> names = FUniverse;
        for (TV7_Layer L : names) {
          const bool x = m.Has(L), y = om.Has(L);
          r.Set(L, op == 1 ? x && y : op == 2 ? !x : x || y);
        }
        // Operations 0 and 3 are both unions: the first takes the returned set, the last changes s
        // in place, and the model treats them alike.
        if (op == 0) s = s->Union(other.Get());
        else if (op == 1) s = s->Intersection(other.Get());
        else if (op == 2) s = s->Complement();
        else s->Include(other.Get());
        m = r;
        break;
      }
    }
  }

  std::mt19937 FRandom;
  std::vector<TV7_Layer> FUniverse;
};

TEST(LayerSet, AgreesWithModelForRandomSets) {
  // The fixed seed makes a failure repeatable, and the set number in the message tells which round
  // it was.
  TModelRun run(27);
  for (int i = 0; i < 1500; ++i) {
    auto [s, m] = run.RandomSet(2);
    run.Check(s.Get(), m, "set " + std::to_string(i));
    if (HasFatalFailure()) return;
    // Complementing flips the flags and keeps the exceptions, so doing it twice must lead back to
    // the same model.
    IPtr<IPCB_LayerSet> twice = s->Complement()->Complement();
    run.Check(twice.Get(), m, "double complement " + std::to_string(i));
    if (HasFatalFailure()) return;
    auto [t, tm] = run.RandomSet(1);
    // Comparing models is enough to predict EqualTo because their exceptions are kept minimal. The
    // expected answer may be either true or false.
    ASSERT_EQ(s->EqualTo(t.Get()), m == tm) << i;
  }
}

// Stored forms written by hand: an include-all partition with Included entries, a layer in both hashes.
TEST(LayerSet, ReadSetsAgreeWithMembership) {
  const std::string text =
      "Signal.All~-1_Signal.Include~16777217=1,16777218=1_Signal.Exclude~16777217=1,16777219=1_"
      "Mechanical.All~0_Mechanical.Include~16908289=1_Mechanical.Exclude~16908289=1,16908290=1_"
      "Internal.All~0_Standard.All~0";
  // The flag -1 counts as true. The entries are top 16777217, mid layer 1 16777218 and mid layer 2
  // 16777219, then mechanical 1 and 2 as 16908289 and 16908290.
  IPtr<IPCB_LayerSet> s = LayerSetUtils()->DeserializeFromString(text);
  // top is in both hashes: Included wins; mid layer 2 is excluded; mechanical 1 is included
  EXPECT_TRUE(s->Contains(cV7_TopLayer));
  EXPECT_TRUE(s->Contains(MidLayer(1)));
  EXPECT_FALSE(s->Contains(MidLayer(2)));
  EXPECT_TRUE(s->Contains(MechanicalLayer(1)));
  EXPECT_FALSE(s->Contains(MechanicalLayer(2)));
  EXPECT_FALSE(s->IsEmpty());
  EXPECT_FALSE(s->Contains(cGroup_Mid));
  IPtr<IPCB_LayerSet> same = NewSet()->IncludeSignalLayers()->Exclude(MidLayer(2))->Include(MechanicalLayer(1));
  // Equality goes by membership: the set read from text holds redundant entries, such as mid layer
  // 1 included in an include-all partition, and this one does not.
  EXPECT_TRUE(s->EqualTo(same.Get()));
  EXPECT_TRUE(s->Complement()->Complement()->EqualTo(same.Get()));
  EXPECT_FALSE(s->Complement()->Contains(cV7_TopLayer));

  // everything included, the only exclusion undone by an inclusion: all layers
  IPtr<IPCB_LayerSet> all = LayerSetUtils()->DeserializeFromString(
      "Signal.All~1_Signal.Include~16777217=1_Signal.Exclude~16777217=1_Mechanical.All~1_Internal.All~1_Standard.All~1");
  EXPECT_TRUE(all->IsAllLayers());
  EXPECT_TRUE(all->Contains(cGroup_Signal));
  EXPECT_TRUE(NewSet()->Include(TV7_Layer(33))->Exclude(TV7_Layer(33))->IsEmpty());
}

}  // namespace
}  // namespace design
