#pragma once
// How layers and legacy layer sets cross to scripts: a layer as its 32-bit ID, taken from an Integer or
// from a TV7_Layer record; a legacy layer set (83 members) in the engine's large-set form.

#include "design/layer.h"
#include "script/binding.h"

namespace bindings {
// The record wrapper of TV7_Layer.
using TLayerRecord = script::bind::TRecordBinding<design::TV7_Layer>;
}  // namespace bindings

namespace script::bind {

template <>
struct TypeOf<design::TV7_Layer> {
  static TParamType Get() { return types::Variant; }
};
template <>
struct Native<design::TV7_Layer> {
  using Type = Variant;
  static design::TV7_Layer From(const Variant& v) {
    const Variant& value = v.Deref();
    if (value.IsInterface())
      if (auto* record = dynamic_cast<bindings::TLayerRecord::TWrapper*>(VarToObject(value))) return record->Value;
    if (value.IsEmpty() || value.IsNull()) return design::TV7_Layer();
    return design::TV7_Layer(static_cast<uint32_t>(value.AsInteger()));
  }
  static Variant To(design::TV7_Layer L) { return Variant(static_cast<int32_t>(L.ID)); }
};

template <>
struct TypeOf<design::TV6_LayerSet> {
  static TParamType Get() { return types::Variant; }
};
template <>
struct Native<design::TV6_LayerSet> {
  using Type = Variant;
  static design::TV6_LayerSet From(const Variant& v) {
    uint8_t bytes[design::cV6_LayerSetBytes] = {};
    VarToSet(bytes, design::cV6_LayerSetBytes, v);
    design::TV6_LayerSet s;
    for (int32_t i = 0; i < design::cV6_LayerCount; ++i)
      if (bytes[i / 8] & (1u << (i % 8))) s.set(static_cast<size_t>(i));
    return s;
  }
  static Variant To(const design::TV6_LayerSet& s) {
    uint8_t bytes[design::cV6_LayerSetBytes] = {};
    for (int32_t i = 0; i < design::cV6_LayerCount; ++i)
      if (s.test(static_cast<size_t>(i))) bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (1u << (i % 8)));
    Variant r;
    VarFromSet(bytes, design::cV6_LayerSetBytes, r);
    return r;
  }
};

}  // namespace script::bind
