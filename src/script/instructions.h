#pragma once
// The instruction set shared by the compiler, the compiled-program format and the interpreter: the
// instruction record, slot addresses, operand packing, the opcodes (instructions.def) and the wildcard
// match of the `like` operator.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace script {

// An instruction record: five 32-bit integers.
struct TInstrRecord {
  int32_t Opcode = 0;
  int32_t A = 0;
  int32_t B = 0;
  int32_t Line = 0;
  int32_t Char = 0;
  friend bool operator==(const TInstrRecord&, const TInstrRecord&) = default;
};

enum TOpcode : int32_t {
#define OP(num, name, a, b, ops) name = num,
#include "script/instructions.def"
#undef OP
};

// The +2000 forms take B as a constant index: 2001 .. 2026.
constexpr int32_t kConstFormOffset = 2000;

// Slot addresses.
constexpr int32_t kGlobalBase = 0x200000;  // global variable number (address - kGlobalBase)
constexpr int32_t kByRefBase = 0x100000;   // by-reference parameter: the entry at frame base - (address - base)

enum class TOperandKind : uint8_t { N, S, C, T, I, K, F, D, M, R, X };
enum class TOperandRecords : uint8_t { O0, OH, ON, OCALL, OPUT, OIDX, OIDXPUT, OIDXPUTM, ODIM, OVAL, ORUN };

struct TOpcodeInfo {
  int32_t Number;
  const char* Name;
  TOperandKind A;
  TOperandKind B;
  TOperandRecords Records;
};

namespace detail {
inline constexpr TOpcodeInfo kOpcodeList[] = {
#define OP(num, name, a, b, ops) {num, #name, TOperandKind::a, TOperandKind::b, TOperandRecords::ops},
#include "script/instructions.def"
#undef OP
};
inline constexpr size_t kOpcodeCount = sizeof(kOpcodeList) / sizeof(kOpcodeList[0]);
// the list's index of each opcode below 128 (-1: none), and of the two immediate skips
inline constexpr std::array<int8_t, 128> kLowIndex = [] {
  std::array<int8_t, 128> a{};
  for (auto& i : a) i = -1;
  for (size_t k = 0; k < kOpcodeCount; ++k)
    if (kOpcodeList[k].Number < 128) a[static_cast<size_t>(kOpcodeList[k].Number)] = static_cast<int8_t>(k);
  return a;
}();
inline constexpr size_t IndexOf(int32_t opcode) {
  for (size_t k = 0; k < kOpcodeCount; ++k)
    if (kOpcodeList[k].Number == opcode) return k;
  return kOpcodeCount;
}
// the +2000 forms: their base with B a constant
inline constexpr std::array<TOpcodeInfo, 26> kConstForms = [] {
  std::array<TOpcodeInfo, 26> a{};
  for (int32_t k = 1; k <= 26; ++k) {
    TOpcodeInfo i = kOpcodeList[IndexOf(k)];
    i.Number = k + 2000;
    if (i.B == TOperandKind::S) i.B = TOperandKind::C;
    a[static_cast<size_t>(k - 1)] = i;
  }
  return a;
}();
}  // namespace detail

// The description of an opcode (the +2000 forms give their base with B a constant); nullptr when unknown.
inline const TOpcodeInfo* OpcodeInfo(int32_t opcode) {
  if (static_cast<uint32_t>(opcode) < 128) {
    int8_t k = detail::kLowIndex[static_cast<size_t>(opcode)];
    return k < 0 ? nullptr : &detail::kOpcodeList[k];
  }
  if (opcode > 2000 && opcode <= 2026) return &detail::kConstForms[static_cast<size_t>(opcode - 2001)];
  if (opcode == opSkipIfGTImm || opcode == opSkipIfLTImm) return &detail::kOpcodeList[detail::IndexOf(opcode)];
  return nullptr;
}

// The number of packed operands an instruction carries, from its A and B; -1 when it cannot tell.
inline int32_t PackedOperandCount(const TOpcodeInfo& info, int32_t a, int32_t b) {
  switch (info.Records) {
    case TOperandRecords::O0: return 0;
    case TOperandRecords::OH: return 1;
    case TOperandRecords::ON: return 0;  // a whole record, read raw
    case TOperandRecords::OCALL: return b < 0 ? -1 : b + 1;
    case TOperandRecords::OPUT:
    case TOperandRecords::OVAL: return b < 0 ? -1 : b;
    case TOperandRecords::OIDX: return a < 0 ? -1 : a;
    case TOperandRecords::OIDXPUT: return 1;
    case TOperandRecords::OIDXPUTM: return a < 0 ? -1 : a + 1;
    case TOperandRecords::ODIM: return b < 0 ? -1 : 2 * b;
    case TOperandRecords::ORUN: return -1;
  }
  return -1;
}
// Records taken by n packed operands (three to a record).
inline int32_t OperandRecordCount(int32_t n) { return (n + 2) / 3; }

// The wildcard match behind `like`: "*" any run, "?" one character, letters without case, whole text.
bool LikeMatch(std::string_view text, std::string_view pattern);

}  // namespace script
