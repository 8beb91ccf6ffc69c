/*
 * Checks the map from layers to values, the iterators over such maps and over layer sets, and the
 * mirror-layer table built from a board. Values go in by layer and come out by lookup, which may
 * climb to parent layers, or by an iterator that can filter and overwrite them. Several cases
 * change or free a container during a walk, since the iterators must notice that. The last tests
 * need a host client: the fixture registers it globally, an editor is added to it, and the design
 * library's server functions then find the editor through that client.
 */
#include "design/layer_hash.h"

#include <gtest/gtest.h>

#include <map>

#include "design/layer_set.h"
#include "design/pcb_server.h"
#include "host/kelvra/kelvra.h"
#include "rtl/client.h"

namespace design {
namespace {

using classlib::EListError;
using classlib::MakeInterfaced;

// Gives the message of a classlib exception, or an empty text if f throws nothing. Other exception
// types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const classlib::Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(LayerHash, InheritsFromParentLayers) {
  // The first argument turns on the climb to parent layers; the hash made with false further down
  // looks only at the layer itself.
  TLayerHash h(true, 8, 0);
  h.SetLayerValue(cGroup_Signal, 5);
  EXPECT_EQ(h.GetLayerValue(MidLayer(7)), 5u);  // through the mid-layers group to the signal layers
  EXPECT_EQ(h.GetLayerValue(SignalLayer(500)), 5u);
  EXPECT_EQ(h.GetLayerValue(TV7_Layer(33)), 0u);
  h.SetLayerValue(cV7_TopLayer, 0);  // kept: it overrides the group
  EXPECT_TRUE(h.Exists(cV7_TopLayer));
  EXPECT_EQ(h.GetLayerValue(cV7_TopLayer), 0u);
  // A lookup that was answered by a parent stores nothing for the layer that was asked.
  EXPECT_FALSE(h.Exists(MidLayer(7)));

  h.SetHasDefault(false);
  // Without a default a failed lookup throws. The text names All Layers and not layer 33, because
  // that is where the climb through the parents ended. The flat hash below does not climb and has
  // another message.
  EXPECT_EQ(ErrorOf([&] { h.GetLayerValue(TV7_Layer(33)); }), "Could not find value for Layer=All Layers");
  EXPECT_THROW(h.GetLayerValue(TV7_Layer(33)), EListError);

  TLayerHash flat(false, 8, 0);
  flat.SetLayerValue(cV7_TopLayer, 3);
  flat.SetLayerValue(cV7_TopLayer, 0);  // the default: removed
  EXPECT_FALSE(flat.Exists(cV7_TopLayer));
  EXPECT_EQ(flat.GetLayerValue(MidLayer(1)), 0u);
  flat.SetHasDefault(false);
  EXPECT_EQ(ErrorOf([&] { flat.GetLayerValue(MidLayer(1)); }), "GetValue for missing Key");
}

TEST(LayerHash, CopyToWithFilterAndUniformity) {
  TLayerHash h(false, 8, 0);
  h.SetLayerValue(cV7_TopLayer, 1);
  h.SetLayerValue(InternalPlaneLayer(1), 1);
  h.SetLayerValue(MechanicalLayer(1), 2);
  TLayerHash target(false, 8, 0);
  target.SetLayerValue(TV7_Layer(74), 9);
  h.CopyTo(target, LayerSetUtils()->SignalLayers().Get());
  EXPECT_EQ(target.Count(), 2);
  EXPECT_EQ(target.GetLayerValue(cV7_TopLayer), 1u);
  EXPECT_FALSE(target.Exists(MechanicalLayer(1)));
  TLayerHash all(false, 8, 0);
  // A null filter lets everything through, so the mechanical layer that the signal set kept out is
  // copied here.
  h.CopyTo(all, nullptr);
  EXPECT_EQ(all.Count(), 3);

  TLayerHash empty(false, 8, 0);
  EXPECT_TRUE(IsUniform(&empty, nullptr));
  EXPECT_FALSE(IsUniform(&h, nullptr));
  // Include returns the set, so calls can be chained. Over top and plane 1 both values are 1 and
  // the hash is uniform; without a filter the 2 on mechanical layer 1 breaks that.
  IPtr<IPCB_LayerSet> ones = LayerSetUtils()->SingleLayer(cV7_TopLayer)->Include(InternalPlaneLayer(1));
  EXPECT_TRUE(IsUniform(&h, ones.Get()));

  TLayerHash values(false, 8, 0);
  values.SetHasDefault(false);
  values.SetLayerValue(TV7_Layer(33), 0);
  values.SetLayerValue(TV7_Layer(34), 3);
  values.SetLayerValue(TV7_Layer(35), 7);
  // info carries the running result in and out of ForEach. Starting from 0 the largest value, 7,
  // remains; starting from 100 the smallest is 3, although layer 33 was given 0.
  intptr_t info = 0;
  values.ForEach(MaxNonZeroInteger, info);
  EXPECT_EQ(info, 7);
  info = 100;
  values.ForEach(MinNonZeroInteger, info);
  EXPECT_EQ(info, 3);
  EXPECT_TRUE(LayerPairsEqual(cV7_TopLayer, cV7_BottomLayer, cV7_BottomLayer, cV7_TopLayer));
  EXPECT_TRUE(LayerPairsEqual(cV7_TopLayer, cV7_BottomLayer, cV7_TopLayer, cV7_BottomLayer));
  EXPECT_FALSE(LayerPairsEqual(cV7_TopLayer, cV7_BottomLayer, cV7_TopLayer, cV7_TopLayer));
}

TEST(LayerHash, FreeValuesFreesObjectsAndForgetsThem) {
  int freed = 0;
  auto object = [&] {
    auto* o = new classlib::TObject;
    // The notification counts real destructions. It captures freed by reference, so the counter
    // must outlive the objects.
    o->AddDestroyNotification([&](classlib::TObject*) { ++freed; });
    return o;
  };
  TLayerHash h(false, 8, 0);
  h.SetLayerValue(cV7_TopLayer, reinterpret_cast<uintptr_t>(object()));
  h.SetLayerValue(cV7_BottomLayer, reinterpret_cast<uintptr_t>(object()));
  h.FreeValues();
  EXPECT_EQ(freed, 2);
  // The entries go together with the objects; otherwise the hash would hand out pointers to freed
  // memory.
  EXPECT_EQ(h.GetLayerValue(cV7_TopLayer), 0u);

  // only what the resolver knows is freed
  classlib::TObject* known = object();
  h.SetLayerValue(cV7_TopLayer, 1);
  h.SetLayerValue(cV7_BottomLayer, 2);
  // Here the values are keys and not pointers, and the resolver turns them into objects. For 2 it
  // gives null, so that entry stays, while 1 is freed and forgotten, which brings the count from 2
  // to 3.
  h.FreeValuesBy([&](uintptr_t v) { return v == 1 ? known : nullptr; });
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(h.GetLayerValue(cV7_TopLayer), 0u);
  EXPECT_EQ(h.GetLayerValue(cV7_BottomLayer), 2u);
}

TEST(LayerIterators, HashIteratorsFilterAndWriteValues) {
  // The hash is held by a unique_ptr so that the test can free it while its iterators are still
  // alive.
  auto h = std::make_unique<TLayerHash>(false, 8, 0);
  h->SetLayerValue(cV7_TopLayer, 1);
  h->SetLayerValue(MechanicalLayer(2), 2);
  h->SetLayerValue(MechanicalLayer(20), 3);
  IPtr<ILayerValueIterator> it = h->LayerIterator();
  std::map<uint32_t, uintptr_t> seen;
  // A new iterator stands before the first entry, so Next comes before the first access.
  // Overwriting values during the walk is allowed: 3 on mechanical layer 20 becomes 30.
  while (it->Next()) {
    seen[it->Layer().ID] = it->GetValue();
    it->SetValue(it->GetValue() * 10);
  }
  EXPECT_EQ(seen.size(), 3u);
  // Once Next has returned false there is no current entry to write to, hence the exception.
  EXPECT_THROW(it->SetValue(1), EEOFException);
  EXPECT_EQ(h->GetLayerValue(MechanicalLayer(20)), 30u);

  it->AddFilter_MechanicalLayers();
  int count = 0;
  // First begins the walk again under the new filter, which leaves mechanical layers 2 and 20.
  for (bool more = it->First(); more; more = it->Next()) {
    EXPECT_TRUE(IsMechanicalLayer(it->Layer()));
    ++count;
  }
  EXPECT_EQ(count, 2);
  auto keys = MakeInterfaced<TLayerIterator>(h.get());
  h.reset();  // the walk over a freed hash is over
  EXPECT_FALSE(keys->Next());
  EXPECT_FALSE(it->Next());
}

TEST(LayerIterators, SetIteratorVisitsPartitionsInOrder) {
  IPtr<IPCB_LayerSet> s = LayerSetUtils()->FromLayerArray(
      {TV7_Layer(33), MechanicalLayer(1), InternalPlaneLayer(1), cV7_TopLayer});
  IPtr<IPCB_LayerIterator> it = s->LayerIterator();
  std::vector<uint32_t> order;
  while (it->Next()) order.push_back(it->Layer().ID);
  // The order follows the partitions, neither the order of the array nor the IDs: mechanical layer
  // 57 comes before plane 39, and the overlay 33 last.
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 57, 39, 33}));
  it->SetFilter_Partitions(PartitionBit(eV7_TopOverlay));
  ASSERT_TRUE(it->First());
  EXPECT_EQ(it->Layer().ID, 33u);
  EXPECT_FALSE(it->Next());
  // the iterator holds its set
  IPtr<IPCB_LayerIterator> held = LayerSetUtils()->SingleLayer(cV7_BottomLayer)->LayerIterator();
  ASSERT_TRUE(held->Next());
  EXPECT_EQ(held->Layer().ID, 32u);
  EXPECT_TRUE(LayerSetUtils()->FromLayerIterator(s->LayerIterator().Get())->EqualTo(s.Get()));

  // the set drops the hash being walked: the walk goes on with the next partition
  IPtr<IPCB_LayerSet> two = LayerSetUtils()->FromLayerArray({cV7_TopLayer, MechanicalLayer(1)});
  IPtr<IPCB_LayerIterator> walk = two->LayerIterator();
  ASSERT_TRUE(walk->Next());
  EXPECT_EQ(walk->Layer().ID, 1u);
  two->ExcludeSignalLayers();
  ASSERT_TRUE(walk->Next());
  EXPECT_EQ(walk->Layer().ID, MechanicalLayer(1).ID);
  // and a hash that grows meanwhile ends the walk
  two->Include(MechanicalLayer(2));
  EXPECT_THROW(walk->Next(), classlib::EListError);
}

TEST(LayerIterators, ListOfPossibleLayers) {
  IPtr<IPCB_LayerListIterator> it;
  ASSERT_EQ(LayerUtils()->LayerIterator_PossibleEmberineLayers(it), classlib::S_OK);
  EXPECT_TRUE(it->GetForward());
  EXPECT_EQ(it->Position(), 0);
  std::vector<TV7_Layer> all;
  while (it->Next()) all.push_back(it->Layer());
  // 1 + 1 + 30 + 1 + 16 + 32 + 21 layers
  ASSERT_EQ(all.size(), 102u);
  EXPECT_EQ(all[0].ID, 0u);
  EXPECT_EQ(all[1].ID, 1u);
  EXPECT_EQ(all[31].ID, 31u);
  EXPECT_EQ(all[32].ID, 32u);
  // The layers before this one number 1 + 1 + 30 + 1 + 16 = 49, so mechanical layer 1 has index 49
  // and layer 32 has index 80.
  EXPECT_EQ(all[49].ID, MechanicalLayer(1).ID);
  EXPECT_EQ(all[80].ID, MechanicalLayer(32).ID);
  EXPECT_EQ(all[81].ID, 33u);
  EXPECT_EQ(all[101].ID, cV7_DRCDetailLayer.ID);
  it->SetForward(false);
  // Reset goes to the starting end for the current direction: 0 forwards, and 101, the last of 102
  // indexes, backwards.
  it->Reset();
  EXPECT_EQ(it->Position(), 101);
  it->AddFilter_InternalPlaneLayers();
  int planes = 0;
  TV7_Layer first;
  while (it->Next()) first = it->Layer(), ++planes;
  EXPECT_EQ(planes, 16);
  EXPECT_EQ(first.ID, InternalPlaneLayer(1).ID);  // walked backwards

  TV7_Layer L;
  IPtr<IPCB_LayerSet> twoMech = LayerSetUtils()->FromLayerArray({MechanicalLayer(1), MechanicalLayer(2)});
  // The answer is the first layer of the range that the set does not hold: with 1 and 2 taken it
  // is 3. When the signal set covers all mid layers below, the answer is layer 0.
  EXPECT_EQ(LayerUtils()->FirstLayerInRange(eMechanicalLayers, twoMech.Get(), L), classlib::S_OK);
  EXPECT_EQ(L.ID, MechanicalLayer(3).ID);
  LayerUtils()->FirstLayerInRange(eV7_TopOverlay, twoMech.Get(), L);
  EXPECT_EQ(L.ID, 0u);
  LayerUtils()->FirstLayerInRange(eMidLayers, LayerSetUtils()->SignalLayers().Get(), L);
  EXPECT_EQ(L.ID, 0u);
  std::string name;
  LayerUtils()->ToString(TV7_Layer(59), name);
  EXPECT_EQ(name, "Mechanical Layer 3");
}

// ---------------------------------------------------------------- the board editor

class BoardEditor : public ::testing::Test {
 protected:
  void SetUp() override { rtl::SetClient(FClient.Get()); }
  // The global pointer is cleared while FClient is still alive; the client itself goes with the
  // fixture object, and each test has its own.
  void TearDown() override { rtl::SetClient(nullptr); }
  IPtr<host::TClient> FClient = MakeInterfaced<host::TClient>();
};

TEST_F(BoardEditor, MirrorLayersOfStandInBoards) {
  IPtr<kelvra::TServer> pcb = kelvra::AddBoardEditor(*FClient);
  kelvra::TBoard& board = pcb->Board();
  board.MechanicalLayers = {MechanicalLayer(1), MechanicalLayer(2), MechanicalLayer(5)};
  board.MechanicalPairs = {{MechanicalLayer(1), MechanicalLayer(2)}};
  const TV7_Layer top = cV7_TopLayer, bottom = cV7_BottomLayer, m1 = MidLayer(1), m2 = MidLayer(2);
  struct {
    std::vector<TV7_Layer> Stack;
    std::map<uint32_t, uint32_t> Extra;  // besides the fixed pairs and the mechanical layers
  } cases[] = {
      {{}, {{1, 32}, {32, 1}}},
      {{top}, {{1, 1}, {32, 1}}},
      {{top, m1, bottom}, {{1, 32}, {32, 1}, {2, 2}}},
      {{top, m1, m2, bottom}, {{1, 32}, {32, 1}, {2, 3}, {3, 2}}},
      {{top, InternalPlaneLayer(1), InternalPlaneLayer(2), bottom}, {{1, 32}, {32, 1}, {39, 40}, {40, 39}}},
  };
  for (const auto& c : cases) {
    board.ElectricalStack = c.Stack;
    // These entries are the same for every stack. Mechanical layers 1 and 2 are a pair, so 57 and
    // 58 swap, while 5 has no partner and 61 maps to itself.
    std::map<uint32_t, uint32_t> want = {{33, 34}, {34, 33}, {35, 36}, {36, 35}, {37, 38}, {38, 37}, {74, 74},
                                         {56, 56}, {73, 73}, {55, 55}, {57, 58}, {58, 57}, {61, 61}};
    for (auto [k, v] : c.Extra) want[k] = v;
    TLayerToLayer mirror;
    mirror.SetLayerValue(TV7_Layer(80), 80);  // cleared first
    IPtr<classlib::IInterface> current;
    ASSERT_EQ(pcb->GetCurrentPCBBoard(current), classlib::S_OK);
    GetMirrorLayers(classlib::Supports<IPCB_Board>(current).Get(), &mirror);
    std::map<uint32_t, uint32_t> got;
    // Collecting the whole map makes an entry too many fail as well as a missing or wrong one.
    auto it = mirror.CreateIterator();
    while (it->MoveNext()) got[static_cast<uint32_t>(it->GetKey())] = static_cast<uint32_t>(it->GetData());
    EXPECT_EQ(got, want) << c.Stack.size() << " layers";
  }
  EXPECT_THROW(GetMirrorLayers(nullptr, nullptr), classlib::EAssertionFailed);
}

TEST_F(BoardEditor, ServersThroughTheClient) {
  EXPECT_FALSE(PCBServer());
  EXPECT_FALSE(RouthavenServer());  // not installed
  IPtr<kelvra::TServer> pcb = kelvra::AddBoardEditor(*FClient);
  IPtr<rtl::IPCB_ServerInterface> server = PCBServer();
  ASSERT_TRUE(server);
  IPtr<rtl::IPCB_Primitive> track;
  ASSERT_EQ(server->PCBObjectFactory(rtl::eTrackObject, rtl::eNoDimension, 0, track), classlib::S_OK);
  uintptr_t handle = 0;
  track->GetState_Handle(handle);
  IPtr<rtl::IPCB_Primitive> found;
  server->GetObjectByHandle(handle, found);
  rtl::TObjectId kind = rtl::eNoObject;
  ASSERT_TRUE(found);
  found->GetState_ObjectId(kind);
  EXPECT_EQ(kind, rtl::eTrackObject);

  // Installing only makes the server known to the client; the module appears once RouthavenServer
  // is first called.
  kelvra::InstallRouthaven(*FClient);
  EXPECT_FALSE(FClient->FindModule("Routhaven"));
  EXPECT_TRUE(RouthavenServer());  // started on demand
  EXPECT_TRUE(FClient->FindModule("Routhaven"));
  EXPECT_TRUE(RouthavenServer());

  // Both functions go through the global client, so without it they find nothing, even though
  // FClient still exists.
  rtl::SetClient(nullptr);
  EXPECT_FALSE(PCBServer());
  EXPECT_FALSE(RouthavenServer());
}

}  // namespace
}  // namespace design
