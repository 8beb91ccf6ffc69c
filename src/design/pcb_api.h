#pragma once
// The board editor's exported function family: its entry-point table, bound by name from the already loaded
// "Kelvra.dll" (never loaded here), and one typed wrapper per entry point the proxies call. A wrapper binds
// first when nothing is bound yet, calls the entry point when it is there and otherwise answers the default.

#include <cstdint>
#include <cstring>
#include <string>

#include "design/layer.h"

namespace design {

// A length-prefixed 8-bit text in a fixed buffer of N characters.
template <int N>
struct TPcbString {
  uint8_t Len = 0;
  char Chars[N] = {};

  // The text as stored: a length beyond the buffer is cut to it, and no cut splits a UTF-8 character.
  std::string Get() const { return CutText(std::string_view(Chars, Len > N ? N : Len), N); }
  // Stores the text cut to the buffer (and to Limit when smaller), never in the middle of a character.
  void Set(std::string_view Text, int Limit = N) {
    std::string cut = CutText(Text, Limit < N ? Limit : N);
    Len = static_cast<uint8_t>(cut.size());
    std::memcpy(Chars, cut.data(), cut.size());
  }
  static std::string CutText(std::string_view Text, int Max) {
    if (static_cast<int>(Text.size()) <= Max) return std::string(Text);
    size_t n = static_cast<size_t>(Max);
    while (n > 0 && (static_cast<uint8_t>(Text[n]) & 0xC0) == 0x80) --n;
    return std::string(Text.substr(0, n));
  }
};
static_assert(sizeof(TPcbString<255>) == 256 && sizeof(TPcbString<20>) == 21);

enum TPolySegmentKind : uint8_t { ePolySegmentLine = 0, ePolySegmentArc = 1 };

#pragma pack(push, 1)
struct TPolySegment {
  uint8_t Kind = ePolySegmentLine;
  int32_t vx = 0, vy = 0, cx = 0, cy = 0, Radius = 0;
  double Angle1 = 0, Angle2 = 0;
};
struct TPcbRecord27 {
  uint8_t Bytes[27] = {};
};
#pragma pack(pop)
static_assert(sizeof(TPolySegment) == 37 && sizeof(TPcbRecord27) == 27);

constexpr int cPolySegmentCount = 5001;

namespace pcbapi_types {
using PB = uint8_t*;
using PW = uint16_t*;
using PI = int32_t*;
using PU = uint32_t*;
using PD = double*;
using PL = TV7_Layer*;
using PS20 = TPcbString<20>*;
using PS250 = TPcbString<250>*;
using PS254 = TPcbString<254>*;
using PS255 = TPcbString<255>*;
using PSeg = TPolySegment*;
using PR27 = TPcbRecord27*;
}  // namespace pcbapi_types

enum TPcbApiIndex : int {
#define PCBAPI_NAME(Name) pi_##Name,
#define PCBAPI_CALL(Name, Result, Default, Params) pi_##Name,
#include "design/pcb_api.def"
#undef PCBAPI_NAME
#undef PCBAPI_CALL
  cPcbApiCount
};
static_assert(cPcbApiCount == 278);

// The C signature of each called entry point, as Name_Fn.
#define PCBAPI_NAME(Name)
#define PCBAPI_CALL(Name, Result, Default, Params) \
  namespace pcbapi_types {                         \
  using Name##_Fn = Result Params;                 \
  }
#include "design/pcb_api.def"
#undef PCBAPI_NAME
#undef PCBAPI_CALL

extern const char* const cPcbApiNames[cPcbApiCount];

// The module handle (nil while the editor is not loaded) and one pointer per name.
struct TPcbApiTable {
  void* PcbApiModule = nullptr;
  void* Entries[cPcbApiCount] = {};
};
const TPcbApiTable& PcbApi();

void BindPcbApi();
void EnsurePcbApiBound();

template <class F, TPcbApiIndex Index, auto Default>
struct TPcbApiWrapper;
template <class R, class... A, TPcbApiIndex Index, auto Default>
struct TPcbApiWrapper<R(A...), Index, Default> {
  R operator()(A... Args) const {
    EnsurePcbApiBound();
    auto* entry = reinterpret_cast<R (*)(A...)>(PcbApi().Entries[Index]);
    return entry ? entry(Args...) : static_cast<R>(Default);
  }
};

#define PCBAPI_NAME(Name)
#define PCBAPI_CALL(Name, Result, Default, Params) \
  inline constexpr TPcbApiWrapper<pcbapi_types::Name##_Fn, pi_##Name, Default> Name{};
#include "design/pcb_api.def"
#undef PCBAPI_NAME
#undef PCBAPI_CALL

}  // namespace design
