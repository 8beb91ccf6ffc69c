#include "script/instructions.h"

#include <vector>

namespace script {

namespace {
#define N TOperandKind::N
#define S TOperandKind::S
#define C TOperandKind::C
#define T TOperandKind::T
#define I TOperandKind::I
#define K TOperandKind::K
#define F TOperandKind::F
#define D TOperandKind::D
#define M TOperandKind::M
#define R TOperandKind::R
#define X TOperandKind::X
#define O0 TOperandRecords::O0
#define OH TOperandRecords::OH
#define ON TOperandRecords::ON
#define OCALL TOperandRecords::OCALL
#define OPUT TOperandRecords::OPUT
#define OIDX TOperandRecords::OIDX
#define OIDXPUT TOperandRecords::OIDXPUT
#define OIDXPUTM TOperandRecords::OIDXPUTM
#define ODIM TOperandRecords::ODIM
#define OVAL TOperandRecords::OVAL
#define ORUN TOperandRecords::ORUN
const TOpcodeInfo kOpcodes[] = {
#define OP(num, name, a, b, ops) {num, #name, a, b, ops},
#include "script/instructions.def"
#undef OP
};
#undef N
#undef S
#undef C
#undef T
#undef I
#undef K
#undef F
#undef D
#undef M
#undef R
#undef X
#undef O0
#undef OH
#undef ON
#undef OCALL
#undef OPUT
#undef OIDX
#undef OIDXPUT
#undef OIDXPUTM
#undef ODIM
#undef OVAL
#undef ORUN

struct TOpcodeTable {
  const TOpcodeInfo* Low[128] = {};
  TOpcodeInfo ConstForms[26];
  TOpcodeTable() {
    for (const TOpcodeInfo& i : kOpcodes)
      if (i.Number < 128) Low[i.Number] = &i;
    for (int k = 1; k <= 26; ++k) {
      ConstForms[k - 1] = *Low[k];
      ConstForms[k - 1].Number = k + 2000;
      if (ConstForms[k - 1].B == TOperandKind::S) ConstForms[k - 1].B = TOperandKind::C;
    }
  }
};
const TOpcodeTable& Table() {
  static const TOpcodeTable t;
  return t;
}
}  // namespace

const TOpcodeInfo* OpcodeInfo(int32_t opcode) {
  const TOpcodeTable& t = Table();
  if (opcode >= 0 && opcode < 128) return t.Low[opcode];
  if (opcode > 2000 && opcode <= 2026) return &t.ConstForms[opcode - 2001];
  if (opcode == opSkipIfGTImm) return &kOpcodes[sizeof(kOpcodes) / sizeof(kOpcodes[0]) - 2];
  if (opcode == opSkipIfLTImm) return &kOpcodes[sizeof(kOpcodes) / sizeof(kOpcodes[0]) - 1];
  return nullptr;
}

int32_t PackedOperandCount(const TOpcodeInfo& info, int32_t a, int32_t b) {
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

bool LikeMatch(std::string_view text, std::string_view pattern) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  // iterative matching with backtracking to the last star
  size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || up(pattern[p]) == up(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace script
