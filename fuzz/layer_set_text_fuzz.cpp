// The layer-set stored form and layer names: any text reads (or fails with a layer error or an assertion
// of a bad stored layer); a set read is written and read again with the same members; a name that gives a
// layer gives it back from that layer's own name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "design/layer_set.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every layer the set's partitions name, and a few they do not.
void CheckSameMembers(design::TPCB_LayerSetBase& a, design::IPCB_LayerSet& b) {
  using design::TV7_Layer;
  for (int32_t k = 0; k < design::cSetPartitionCount; ++k) {
    design::TSetPartition& p = a.PartitionOf(static_cast<design::TSetPartitionKind>(k));
    for (design::TLayerHash* h : {p.Included.get(), p.Excluded.get()}) {
      if (!h) continue;
      auto it = h->CreateIterator();
      while (it->MoveNext()) {
        const TV7_Layer L(static_cast<uint32_t>(it->GetKey()));
        Check(a.Contains(L) == b.Contains(L));
      }
    }
  }
  for (TV7_Layer L : {design::cV7_TopLayer, design::cV7_BottomLayer, design::cV7_MultiLayer, design::cV7_NoLayer,
                      design::SignalLayer(700), design::InternalPlaneLayer(700), design::MechanicalLayer(700)})
    Check(a.Contains(L) == b.Contains(L));
  Check(a.EqualTo(&b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    classlib::IPtr<design::IPCB_LayerSet> set = design::TPCB_LayerSetBase::DeserializeFromString(text);
    classlib::IPtr<design::IPCB_LayerSet> again = design::TPCB_LayerSetBase::DeserializeFromString(set->SerializeToString());
    CheckSameMembers(*design::SetObject(set.Get()), *again);
    set->ToString();
  } catch (const design::ELayerException&) {
  } catch (const classlib::EAssertionFailed&) {
  }
  try {
    const design::TV7_Layer L = design::LayerFromName(text);
    if (L.ID != 0) Check(design::LayerFromName(design::LayerName(L)).ID == L.ID);
  } catch (const design::ELayerException&) {
  }
  return 0;
}
