#pragma once
// The instruction set shared by the compiler, the compiled-program format and the interpreter: the
// instruction record, slot addresses, operand packing, the opcodes (instructions.def) and the wildcard
// match of the `like` operator.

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

// The description of an opcode (the +2000 forms give their base with B a constant); nullptr when unknown.
const TOpcodeInfo* OpcodeInfo(int32_t opcode);
// The number of packed operands an instruction carries, from its A and B; -1 when it cannot tell.
int32_t PackedOperandCount(const TOpcodeInfo& info, int32_t a, int32_t b);
// Records taken by n packed operands (three to a record).
inline int32_t OperandRecordCount(int32_t n) { return (n + 2) / 3; }

// The wildcard match behind `like`: "*" any run, "?" one character, letters without case, whole text.
bool LikeMatch(std::string_view text, std::string_view pattern);

}  // namespace script
