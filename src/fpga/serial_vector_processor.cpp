/*
 * Serial Vector Format files are loaded and played over JTAG in two phases. Loading reads a stream
 * statement by statement, checks the shifts and gathers the playable statements as records;
 * playing folds each record to upper case, walks the TAP from state to state through the channel,
 * shifts the bits and compares what comes back. Bit values and end states stay in force from one
 * record to the next, so records depend on the ones before them. Both phases keep the first
 * problem as text, and the load and play routines at the end each run one phase on a processor of
 * their own.
 */
#include "fpga/serial_vector_processor.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/interfaces.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "fpga/high_res_timer.h"
#include "fpga/mapped_file.h"
#include "fpga/tap_state.h"
#include "rtl/file_lock.h"
#include "rtl/message_dialogs.h"
#include "rtl/number_format.h"
#include "rtl/progress.h"
#include "rtl/string_utils.h"
#include "rtl/system_utils.h"

namespace fpga {

using namespace rtl;
using classlib::OleCheck;

const char* const cSvfCommandNames[cSvfCommandCount] = {
    "UndefinedCommand", "ENDDR", "ENDIR", "FREQUENCY", "HDR", "HIR", "PIO", "PIOMAP",
    "RUNTEST",          "SDR",   "SIR",   "STATE",     "TDR", "TIR", "TRST"};

namespace {

TSvfCommand CommandOfToken(const std::string& Token) {
  // Starts at 1 so that the placeholder word is not taken for a command. The whole token must
  // match, unlike in SplitSvfStatement, which looks only at the start of the statement.
  for (int i = 1; i < cSvfCommandCount; ++i)
    if (classlib::SameText(Token, cSvfCommandNames[i])) return static_cast<TSvfCommand>(i);
  return svfUndefined;
}

// The integer a token holds; 0 when it holds none.
int32_t TokenToInt(const std::string& Token) {
  int32_t value = 0;
  auto [end, ec] = std::from_chars(Token.data(), Token.data() + Token.size(), value);
  return ec == std::errc() && end == Token.data() + Token.size() ? value : 0;
}

// The length of a shift; empty with Length -1 when the token is none a play can take.
std::string LengthProblem(const std::string& Token, int64_t& Length) {
  Length = -1;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(Token.data(), Token.data() + Token.size(), value);
  // A number too large for 64 bits still counts as digits here, because from_chars moves end past
  // them. It leaves value at 0, so the range test below has to look at ec as well.
  bool digits = !Token.empty() && ec != std::errc::invalid_argument && end == Token.data() + Token.size();
  if (!digits || Token[0] == '-') return "the length " + Token + " is not a number of bits";
  if (ec == std::errc::result_out_of_range || value > cMaxSvfShiftLength)
    return "the length " + Token + " is beyond the longest shift, " + std::to_string(cMaxSvfShiftLength) + " bits";
  Length = value;
  return {};
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Why a value token cannot be the data of a shift of Length bits: it is no hexadecimal number, it gives
// fewer bits than the length asks for, or it sets a bit beyond the length. Empty when it fits.
std::string ValueProblem(const char* Name, std::string_view Token, int64_t Length) {
  std::string name(Name);
  std::string_view digits = Token;
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
  if (Token.empty()) return name + " has no value";
  if (digits.empty() || std::any_of(digits.begin(), digits.end(), [](char c) { return HexDigitValue(c) < 0; }))
    return name + " (" + std::string(Token.substr(0, 16)) + (Token.size() > 16 ? "..." : "") +
           ") is not a hexadecimal value";
  int64_t given = static_cast<int64_t>(digits.size()) * 4;
  if (given < Length)
    return "the length " + std::to_string(Length) + " is beyond the " + std::to_string(given) + " bits " + name +
           " gives";
  // The bits above the length must all be 0.
  int64_t excess = given - Length;
  // Whole surplus digits must be "0", then the surplus top bits of the next digit. With Length 5,
  // "1F" gives 8 bits, 3 too many: 1 >> 1 is 0 and it fits, while "3F" fails because 3 >> 1 is 1.
  // With no surplus left digits[i] is not read, since i may then stand at the end.
  size_t i = 0;
  for (; excess >= 4; excess -= 4, ++i)
    if (digits[i] != '0') break;
  if (excess >= 4 || (excess > 0 && HexDigitValue(digits[i]) >> (4 - excess) != 0))
    return name + " sets a bit beyond the length " + std::to_string(Length);
  return {};
}

// A statement's first word as a message may show it: printable, not too long.
std::string ShownWord(const std::string& Statement) {
  std::string word = classlib::Trim(Statement);
  // Without a separator the search gives the largest size_t, and the minimum turns that into the
  // limit of 24 characters. A control byte such as 7 is shown below as \x07.
  word = word.substr(0, std::min(word.find_first_of(" \t("), size_t(24)));
  std::string shown;
  for (unsigned char c : word) {
    if (c < 32 || c == 127) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::string NextToken(std::string& S) {
  std::string token;
  // The token is taken off the front of S. Callers loop until S is empty, so they rely on each
  // call shortening it.
  ReadTokenFromString(S, token);
  return token;
}

const char* StateName(int32_t State) {
  return State >= 0 && State < cTapStateCount ? cTapStateNames[State] : cTapStateNames[0];
}

// The walks between stable states, each naming the state it starts in.
const char* StablePath(TTapState From, TTapState To) {
  // The twelve ordered pairs of the four stable states are all here. Naming the start state costs
  // one clock that stays in it, which a stable state allows. Each later name must be one clock
  // from the one before, because these walks are followed a step at a time. Equal states, or one
  // outside the four, give null.
  struct TPath {
    TTapState From, To;
    const char* Path;
  };
  static const TPath paths[] = {
      {TEST_LOGIC_RESET, RUN_TEST_IDLE, "RESET IDLE"},
      {TEST_LOGIC_RESET, PAUSE_DR, "RESET IDLE DRSELECT DRCAPTURE DREXIT1 DRPAUSE"},
      {TEST_LOGIC_RESET, PAUSE_IR, "RESET IDLE DRSELECT IRSELECT IRCAPTURE IREXIT1 IRPAUSE"},
      {RUN_TEST_IDLE, TEST_LOGIC_RESET, "IDLE DRSELECT IRSELECT RESET"},
      {RUN_TEST_IDLE, PAUSE_DR, "IDLE DRSELECT DRCAPTURE DREXIT1 DRPAUSE"},
      {RUN_TEST_IDLE, PAUSE_IR, "IDLE DRSELECT IRSELECT IRCAPTURE IREXIT1 IRPAUSE"},
      {PAUSE_DR, TEST_LOGIC_RESET, "DRPAUSE DREXIT2 DRUPDATE DRSELECT IRSELECT RESET"},
      {PAUSE_DR, RUN_TEST_IDLE, "DRPAUSE DREXIT2 DRUPDATE IDLE"},
      {PAUSE_DR, PAUSE_IR, "DRPAUSE DREXIT2 DRUPDATE DRSELECT IRSELECT IRCAPTURE IREXIT1 IRPAUSE"},
      {PAUSE_IR, TEST_LOGIC_RESET, "IRPAUSE IREXIT2 IRUPDATE DRSELECT IRSELECT RESET"},
      {PAUSE_IR, RUN_TEST_IDLE, "IRPAUSE IREXIT2 IRUPDATE IDLE"},
      {PAUSE_IR, PAUSE_DR, "IRPAUSE IREXIT2 IRUPDATE DRSELECT DRCAPTURE DREXIT1 DRPAUSE"},
  };
  for (const TPath& p : paths)
    if (p.From == From && p.To == To) return p.Path;
  return nullptr;
}

// Bytes the reader passes on as they are: all but line ends, comment starts, statement ends, blanks, TAB
// and the bytes 0 to 3.
struct TPlainBytes {
  // "(" and ")" are plain, so the fast loop in ReadStatement has to count them itself.
  bool Plain[256];
  constexpr TPlainBytes() : Plain() {
    for (int c = 4; c < 256; ++c)
      Plain[c] = c != '\n' && c != '\r' && c != '!' && c != '/' && c != ';' && c != '\t' && c != ' ';
  }
};
constexpr TPlainBytes cPlainByte;

// Whatever breaks the line of a statement outside parentheses separates tokens; inside a value it is
// dropped, so a value may run over several lines.
void JoinBlank(std::string& Statement, int Depth) {
  if (Depth == 0 && !Statement.empty() && Statement.back() != ' ') Statement += ' ';
}

}  // namespace

bool SplitSvfStatement(const std::string& Statement, TSvfCommand& Command, std::string& Rest) {
  std::string s = classlib::Trim(Statement);
  for (int i = 0; i < cSvfCommandCount; ++i) {
    size_t n = std::char_traits<char>::length(cSvfCommandNames[i]);
    if (s.size() >= n && classlib::SameText(std::string_view(s).substr(0, n), cSvfCommandNames[i])) {
      Command = static_cast<TSvfCommand>(i);
      Rest = classlib::Trim(std::string_view(s).substr(n));
      return true;
    }
  }
  Command = svfUndefined;
  Rest.clear();
  return false;
}

TSerialVectorProcessor::TSerialVectorProcessor(bool StopOnError, bool SkipSiliconId)
    : FSkipSiliconId(SkipSiliconId), FStopOnError(StopOnError) {}

TSerialVectorProcessor::~TSerialVectorProcessor() = default;

// ---------------------------------------------------------------- reading

bool TSerialVectorProcessor::ReadStatement(classlib::TStream& Stream, std::string& Statement) {
  Statement.clear();
  bool readAny = false, inComment = false;
  std::string comment;
  int depth = 0;
  unsigned char prev = 0, c = 0;
  // Provisional: it is set again when the first character goes in, so that a message names the
  // line where the statement begins and not the blank lines before it.
  FStatementLine = FLine;
  // Bytes are taken from the stream a block at a time; what the statement did not use is given back at
  // the end, so that the stream stands just behind the statement.
  unsigned char block[4096];
  int64_t have = 0, used = 0;
  for (;;) {
    if (used == have) {
      have = Stream.Read(block, sizeof block);
      used = 0;
      if (have <= 0) break;
    }
    readAny = true;
    // The bulk of a file is data: runs of bytes with no meaning to the reader go in at once.
    if (!inComment && !FSkipping && !FArmed) {
      // The fast path is closed in a comment and while FArmed or FSkipping is set, since a byte
      // may then change the state or have to be dropped.
      int64_t run = used;
      while (run < have && cPlainByte.Plain[block[run]]) {
        if (block[run] == '(') ++depth;
        if (block[run] == ')' && depth > 0) --depth;
        ++run;
      }
      if (run > used) {
        if (Statement.empty()) FStatementLine = FLine;
        Statement.append(reinterpret_cast<const char*>(block + used), static_cast<size_t>(run - used));
        // The tests for "//" and CR LF look at prev. Left stale after a run, a "/" in it would
        // make "/a/" start a comment.
        prev = block[run - 1];
        used = run;
        if (used == have) continue;
      }
    }
    c = block[used++];
    // A line ends at LF, at CR LF and at a CR alone.
    if (c == '\n' ? prev != '\r' : c == '\r') ++FLine;
    if (c == '\n' || c == '\r') {
      if (inComment) {
        inComment = false;
        // This only arms the skip. The next byte that is no line end, comment start or statement
        // end sets FSkipping, and from there everything, ";" included, is dropped up to the next
        // "!" comment. Both flags are members because the state must last from one call to the
        // next.
        if (FSkipSiliconId && classlib::SameText(classlib::Trim(comment), "CHECKING SILICON ID")) FArmed = true;
      } else if (!FSkipping) {
        JoinBlank(Statement, depth);
      }
    } else if (inComment) {
      comment += static_cast<char>(c);
    } else if (c == '!') {
      inComment = true;
      comment.clear();
      FSkipping = false;
    } else if (c == '/' && prev == '/') {
      inComment = true;
      comment.clear();
      // The first "/" went into the statement before the second showed it to be a comment, so it
      // is taken out again.
      if (!Statement.empty() && Statement.back() == '/') Statement.pop_back();
      c = 0;  // a third "/" starts nothing new
    } else if ((c == ';' || c <= 3) && !FSkipping) {
      break;
    } else {
      if (FArmed) {
        FArmed = false;
        FSkipping = true;
      }
      if (!FSkipping) {
        if (c == '\t') {
          JoinBlank(Statement, depth);
        } else if (c != ' ' || (depth == 0 && !Statement.empty())) {  // a value is one token, however spaced
          if (Statement.empty()) FStatementLine = FLine;
          Statement += static_cast<char>(c);
          if (c == '(') ++depth;
          if (c == ')' && depth > 0) --depth;
        }
      }
    }
    prev = c;
  }
  // The offset is negative: with 4096 bytes read and 100 used, the stream goes back 3996. The next
  // call starts with an empty block and would otherwise lose them.
  if (have > used) Stream.Seek(used - have, classlib::soCurrent);
  // True also for an empty statement and for a last one without a ";". False means that the stream
  // gave no byte at all, which ends the loop in LoadFromStream.
  return readAny;
}

std::string TSerialVectorProcessor::ShiftProblem(const std::string& Statement) {
  std::string s = Statement;
  bool dr = CommandOfToken(NextToken(s)) == svfSDR;
  int64_t length = 0;
  std::string problem = LengthProblem(NextToken(s), length);
  if (!problem.empty()) return problem;
  bool tdi = false;
  while (!s.empty()) {
    std::string token = NextToken(s);
    for (const char* name : {"TDI", "TDO", "MASK", "SMASK"}) {
      if (!classlib::SameText(token, name)) continue;
      problem = ValueProblem(name, NextToken(s), length);
      if (!problem.empty()) return problem;
      tdi = tdi || std::string_view(name) == "TDI";
    }
  }
  // Only a TDI sets the length in force, kept apart for SDR and SIR. After "SDR 8 TDI(FF)" a bare
  // "SDR 8 TDO(00)" passes, but "SDR 16 TDO(0000)" is refused. ProcessRecord makes the matching
  // test on the bits it holds. A length of 0 needs no TDI.
  int64_t& held = dr ? FHeldSdrBits : FHeldSirBits;
  if (tdi) held = length;
  else if (length > 0 && held != length)
    return "no TDI of " + std::to_string(length) + " bits is given or in force";
  return {};
}

bool TSerialVectorProcessor::LoadFromStream(classlib::TStream& Stream, classlib::TStrings& Records) {
  FErrorCount = 0;
  FProblem.clear();
  Records.Clear();
  FArmed = FSkipping = false;
  FLine = 1;
  FHeldSdrBits = FHeldSirBits = 0;
  bool result = true;
  std::string statement, rest;
  // A refusal is counted and makes the result False, but reading goes on, and the first reason is
  // the one kept. The refused statement does not enter Records.
  auto refuse = [&](const std::string& Reason) {
    ++FErrorCount;
    result = false;
    if (FProblem.empty()) FProblem = "line " + std::to_string(FStatementLine) + ": " + Reason;
  };
  while (ReadStatement(Stream, statement)) {
    statement = classlib::Trim(statement);
    if (statement.empty()) continue;  // blank statements and ";;" are nothing to play
    TSvfCommand command;
    if (!SplitSvfStatement(statement, command, rest)) {
      refuse(ShownWord(statement) + " is no SVF statement");
      continue;
    }
    switch (command) {
      case svfSDR: case svfSIR:
        if (std::string problem = ShiftProblem(statement); !problem.empty()) {
          refuse(problem);
          break;
        }
        [[fallthrough]];
      case svfENDDR: case svfENDIR: case svfRUNTEST: case svfSTATE: case svfTRST:
        Records.Add(statement);
        break;
      default:
        break;
    }
  }
  return result;
}

bool TSerialVectorProcessor::LoadFromFile(const std::string& FileName, classlib::TStrings& Records) {
  FErrorCount = 0;
  FProblem.clear();
  Records.Clear();
  if (!classlib::FileExists(FileName)) {
    ShowError("File " + FileName + " Not Found");
    return false;
  }
  bool result = false;
  try {
    classlib::TMemoryStream stream;
    {
      // Mapped, so that a name that is no regular file (a pipe) is refused instead of waited on.
      TMappedFile file(FileName);
      // The bytes are copied, so the mapping can close at the end of this block, before parsing
      // starts. Writing leaves the position at the end, which is why it is set back to 0 below.
      stream.WriteBuffer(file.Bytes().data(), static_cast<int64_t>(file.Bytes().size()));
    }
    stream.SetPosition(0);
    result = LoadFromStream(stream, Records);
  } catch (const classlib::EFOpenError& e) {
    ShowError(e.Message());
    result = false;
  } catch (...) {
    // The records gathered so far are written beside the input even when the load breaks off, and
    // the exception then goes on to the caller.
    SaveStringListToFile(Records, classlib::ChangeFileExt(FileName, ".SVFOUT"));
    throw;
  }
  SaveStringListToFile(Records, classlib::ChangeFileExt(FileName, ".SVFOUT"));
  if (!FProblem.empty()) ShowError(FileName + ": " + FProblem);
  return result;
}

// ---------------------------------------------------------------- playing

TTapState TSerialVectorProcessor::CurrentState() {
  TTapState state = TapState_Undefined;
  OleCheck(FChannel->CurrentTapState(state));
  return state;
}

int64_t TSerialVectorProcessor::Play(const classlib::TStrings& Records) {
  FProblem.clear();
  if (!FChannel) return 0;
  FSdrTDI.clear();
  FSdrTDO.clear();
  FSdrMask.clear();
  FSdrSMask.clear();
  FBitCount = 0;
  FBitsPlayed = 0;
  if (!FTimer && !FWaitHook) {
    FTimer = std::make_unique<THighResTimer>();
    FTimer->SetEnabled(true);
  }
  bool opened = false;
  OleCheck(FChannel->OpenChannel(opened));
  bool progress = false;
  try {
    OleCheck(FChannel->ResetTAP());
    int32_t count = Records.Count();
    BeginProgress("Programming Device Via JTAG...", count);
    progress = true;
    // A record is folded to upper case once and then moved along, since ProcessRecord needs the
    // following record as well as the current one.
    std::string next = count > 0 ? classlib::UpperCase(Records[0]) : std::string();
    for (int32_t i = 0; i < count; ++i) {
      std::string record = std::move(next);
      next = i + 1 < count ? classlib::UpperCase(Records[i + 1]) : std::string();
      FRecordProblem.clear();
      if (!ProcessRecord(i, record, next)) {
        if (FProblem.empty())
          FProblem = "record " + std::to_string(i + 1) + " (" + ShownWord(Records[i]) + "): " +
                     (FRecordProblem.empty() ? std::string("it failed") : FRecordProblem);
        if (FStopOnError) {
          // When a failure stops the play, the result becomes 0 and the bits counted so far stay
          // in FBitsPlayed. Without FStopOnError the play goes on, so a result above 0 can come
          // with a problem text.
          FBitsPlayed = FBitCount;
          FBitCount = 0;
          break;
        }
      }
      StepProgress();
    }
  } catch (...) {
    if (progress) EndProgress();
    FChannel->CloseChannel();  // the first failure is the one to report
    throw;
  }
  EndProgress();
  OleCheck(FChannel->CloseChannel());
  // The test keeps the count saved by a stopped play from being overwritten with 0.
  if (FBitCount != 0) FBitsPlayed = FBitCount;
  if (FBitCount == 0 && FProblem.empty()) FProblem = "no record shifts a bit";
  return FBitCount;
}

bool TSerialVectorProcessor::ProcessRecord(int32_t Index, const std::string& Statement,
                                           const std::string& NextStatement) {
  FErrorCount = 0;
  if (Statement.empty()) return true;
  if (ParseRunTest(Statement)) {
    GotoStableState(FRunState);
    RunTestWait();
    return true;
  }
  enum { kNone, kDR, kIR } kind = kNone;
  int64_t length = 0;
  bool hasTDO = false, fits = true;
  std::string s = Statement;
  while (!s.empty()) {
    std::string token = NextToken(s);
    TSvfCommand command = CommandOfToken(token);
    if (command == svfENDDR) {
      SetEndDRState(NextToken(s));
      return true;
    }
    if (command == svfENDIR) {
      SetEndIRState(NextToken(s));
      return true;
    }
    if (command == svfSTATE) {
      ProcessState(s);
      return true;
    }
    if (command == svfSDR || command == svfSIR) {
      kind = command == svfSDR ? kDR : kIR;
      // A length no play can take is refused before any data is made for it.
      FRecordProblem = LengthProblem(NextToken(s), length);
      if (length < 0) return false;
      continue;
    }
    if (kind == kNone) continue;
    std::string* target = nullptr;
    const char* name = nullptr;
    // The targets are members, so a value stays in force for later records that leave it out; SDR
    // and SIR have a set each. hasTDO says that this record itself gave a TDO: one held from
    // before is not compared again.
    if (classlib::SameText(token, "TDI")) name = "TDI", target = kind == kDR ? &FSdrTDI : &FSirTDI;
    else if (classlib::SameText(token, "TDO")) name = "TDO", target = kind == kDR ? &FSdrTDO : &FSirTDO, hasTDO = true;
    else if (classlib::SameText(token, "MASK")) name = "MASK", target = kind == kDR ? &FSdrMask : &FSirMask;
    else if (classlib::SameText(token, "SMASK")) name = "SMASK", target = kind == kDR ? &FSdrSMask : &FSirSMask;
    else continue;
    if (!ReadBits(name, NextToken(s), length, *target)) fits = false;
  }
  // A RUNTEST right after the shift is read ahead, so that FRunCount already holds its delay when
  // ShiftDR has to wait between retries. That record parses it again in its own turn, which also
  // undoes any growth of the count.
  if (!NextStatement.empty()) ParseRunTest(NextStatement);
  if (kind == kNone) return true;
  // A value that does not fit the length, or no data in force for it, is a broken record, not a shift of
  // whatever bits happen to be held.
  if (!fits) return false;
  if (length == 0) return true;
  const std::string& tdi = kind == kDR ? FSdrTDI : FSirTDI;
  if (tdi.size() != static_cast<size_t>(length)) {
    FRecordProblem = "no TDI of " + std::to_string(length) + " bits is given or in force";
    return false;
  }
  if (kind == kDR) return ShiftDR(Index, static_cast<int32_t>(length), hasTDO);
  return ShiftIR(static_cast<int32_t>(length), hasTDO);
}

bool TSerialVectorProcessor::ReadBits(const char* Name, const std::string& Token, int64_t Length,
                                      std::string& Bits) {
  std::string problem = ValueProblem(Name, Token, Length);
  if (!problem.empty()) {
    if (FRecordProblem.empty()) FRecordProblem = problem;
    return false;
  }
  if (Length == 0) {  // a shift of no bits, as the reader lets it through
    Bits.clear();
    return true;
  }
  Bits = HexStringToBinaryString(Token, static_cast<int>(Length));
  return Bits.size() == static_cast<size_t>(Length);
}

bool TSerialVectorProcessor::ParseRunTest(const std::string& Statement) {
  std::string s = Statement;
  if (!classlib::SameText(NextToken(s), "RUNTEST")) return false;
  std::string token = NextToken(s);
  TTapState state = TapStateFromName(token);
  // The state is optional: "RUNTEST IDLE 1000 TCK" and "RUNTEST 1000 TCK" both give 1000, the
  // second with the run state left as it was. The state is stored before the count is checked.
  if (state == TEST_LOGIC_RESET || state == RUN_TEST_IDLE || state == PAUSE_DR || state == PAUSE_IR) {
    FRunState = state;
    token = NextToken(s);
  }
  int32_t count = TokenToInt(token);
  if (count < 1) return false;
  FRunCount = count;
  return true;
}

void TSerialVectorProcessor::SetEndDRState(const std::string& Name) {
  if (TTapState s = TapStateFromName(Name); s != TapState_Undefined) FEndDRState = s;
}

void TSerialVectorProcessor::SetEndIRState(const std::string& Name) {
  if (TTapState s = TapStateFromName(Name); s != TapState_Undefined) FEndIRState = s;
}

void TSerialVectorProcessor::GotoStableState(TTapState State) {
  TTapState current = CurrentState();
  // No clock is given when the TAP is already there, except that a reset is asked for anew.
  if (current == State) {
    if (State == TEST_LOGIC_RESET) OleCheck(FChannel->ResetTAP());
    return;
  }
  const char* path = StablePath(current, State);
  if (!path) {
    ShowError(std::string("Illegal Stable State Specified\r\r") + StateName(State));
    return;
  }
  ProcessStatePath(path);
}

void TSerialVectorProcessor::ProcessStatePath(const std::string& Path) {
  std::string rest = Path;
  while (!rest.empty()) {
    std::string name = NextToken(rest);
    if (name.empty()) continue;
    // The state is read anew for each name because the step before may have moved it. TMS 0 is
    // tried before TMS 1: from IDLE, "DRSELECT" fits only with TMS 1.
    TTapState s = CurrentState();
    TTapState r = TapStateFromName(name);
    if (r != TapState_Undefined && r == NextTapState(s, false)) {
      OleCheck(FChannel->NextState(false));
    } else if (r != TapState_Undefined && r == NextTapState(s, true)) {
      OleCheck(FChannel->NextState(true));
    } else if (IsStableTapState(r)) {
      // A STATE record may name just its goal: a stable state more than one clock away is reached
      // by the StablePath walk. The names of that walk are one clock apart, so the recursion goes
      // no deeper.
      GotoStableState(r);
    } else {
      ShowError(std::string("Illegal TAP State Change \r\rFrom ") + StateName(s) + " To  " + StateName(r));
      return;
    }
    if (CurrentState() == TEST_LOGIC_RESET) OleCheck(FChannel->ResetTAP());
  }
}

void TSerialVectorProcessor::ProcessState(const std::string& Rest) { ProcessStatePath(Rest); }

void TSerialVectorProcessor::RunTestWait() {
  // Clocks still waiting in the channel's buffer must go out first, or the delay would run before
  // the operation it is meant for has begun.
  OleCheck(FChannel->FlushJTAGBuffer());
  // One count is one microsecond, and a tenth of that in play mode 1: a count of 1000 waits 1000
  // or 100 microseconds. Counts under 10 give 0 in that mode.
  uint32_t microseconds = FPlayMode == 1 ? static_cast<uint32_t>(FRunCount) / 10 : static_cast<uint32_t>(FRunCount);
  if (FWaitHook) {
    FWaitHook(microseconds);
    return;
  }
  if (!FTimer) {  // a record run outside a play
    FTimer = std::make_unique<THighResTimer>();
    FTimer->SetEnabled(true);
  }
  FTimer->WaitMicroseconds(microseconds);
}

bool TSerialVectorProcessor::ShiftDR(int32_t /*Index*/, int32_t Length, bool HasTDO) {
  // Counted once, before the comparison, however many retries follow; a shift that fails counts
  // too. ShiftIR adds its bits only at the end, after the shift has gone through.
  FBitCount += Length;
  const size_t n = static_cast<size_t>(Length);
  // A TDO without a mask of its own length is compared in full, as SVF's default mask says.
  bool compare = HasTDO && FSdrTDO.size() == n;
  std::string mask = FSdrMask.size() == n ? FSdrMask : std::string(n, '1');
  // Masked-out bits are set to 0 on both sides, so that one string comparison decides. With the
  // mask 1100, an expected 1011 and a captured 1000 both become 1000 and match.
  std::string expected = FSdrTDO;
  if (compare)
    for (size_t i = 0; i < n; ++i)
      if (mask[i] == '0') expected[i] = '0';
  // The move below names RUN_TEST_IDLE as its start, so the TAP has to be brought there first.
  GotoStableState(RUN_TEST_IDLE);
  OleCheck(FChannel->MoveFromStateToState(RUN_TEST_IDLE, SHIFT_DR));
  for (int attempt = 1;; ++attempt) {
    std::string captured;
    if (compare)
      OleCheck(FChannel->ShiftDR_String_InOut(FSdrTDI, FDeviceIndex, captured));
    else
      OleCheck(FChannel->ShiftDR_String_In(FSdrTDI, FDeviceIndex));
    // This clock has to leave the TAP in DRPAUSE, because GotoStableState knows only walks that
    // start in a stable state.
    OleCheck(FChannel->NextState(false));
    bool ok = true;
    if (compare) {
      // A capture of another length is cut or filled up with "0", which keeps the indexing below
      // in range.
      if (captured.size() != n) captured.resize(n, '0');
      for (size_t i = 0; i < n; ++i)
        if (mask[i] == '0') captured[i] = '0';
      ok = captured == expected;
    }
    if (ok || attempt > 32) {
      GotoStableState(FEndDRState);
      if (!ok)
        FRecordProblem = "TDO does not match after " + std::to_string(attempt) + " shifts of its " +
                         std::to_string(Length) + " bits (a try and " + std::to_string(attempt - 1) + " retries)";
      return ok;
    }
    // From DRPAUSE these five clocks pass DREXIT2, DRSHIFT, DREXIT1 and DRUPDATE and end in IDLE,
    // where the wait and the next move to SHIFT_DR begin.
    for (bool tms : {true, false, true, true, false}) OleCheck(FChannel->NextState(tms));
    // The delay grows by a quarter a retry, up to the largest count (32 retries make it 1,262 times longer).
    if (FPlayMode != 1) FRunCount = FRunCount > INT32_MAX - FRunCount / 4 ? INT32_MAX : FRunCount + FRunCount / 4;
    RunTestWait();
    OleCheck(FChannel->MoveFromStateToState(RUN_TEST_IDLE, SHIFT_DR));
  }
}

bool TSerialVectorProcessor::ShiftIR(int32_t Length, bool /*HasTDO*/) {
  GotoStableState(RUN_TEST_IDLE);
  IPtr<IJTagDevice> device;
  OleCheck(FChannel->GetDevice(FDeviceIndex, device));
  int32_t irLength = 0;
  if (!device) classlib::OleCheck(classlib::E_POINTER);
  OleCheck(device->GetInstructionLength(irLength));
  // An instruction of another length would be shifted into the wrong bits: the record fails.
  if (irLength != Length) {
    FRecordProblem = "the device's instruction register is " + std::to_string(irLength) + " bits long";
    return false;
  }
  OleCheck(FChannel->MoveFromStateToState(RUN_TEST_IDLE, SHIFT_IR));
  // Nothing is captured here: a TDO given with SIR is checked for its form and held, but not
  // compared.
  OleCheck(FChannel->ShiftIR_String_In(FSirTDI, FDeviceIndex));
  OleCheck(FChannel->NextState(false));
  GotoStableState(FEndIRState);
  FBitCount += Length;
  return true;
}

// ---------------------------------------------------------------- entry routines

namespace {
bool LoadWith(const std::string& FileName, classlib::TStrings& Records, bool StopOnError, bool Skip) {
  BeginHourGlass();
  struct TEnd {
    ~TEnd() { EndHourGlass(); }
  } end;
  TSerialVectorProcessor player(StopOnError, Skip);
  // A file that loads without an error but holds no playable record also gives False, without the
  // box below.
  if (player.LoadFromFile(FileName, Records)) return Records.Count() > 0;
  ShowError("Errors Found When Loading Serial Vector File: " + classlib::ExtractFileName(FileName) +
            "\r\r     Lines With Errors: " + std::to_string(player.ErrorCount()));
  return false;
}
}  // namespace

bool LoadSerialVectorFile(const std::string& FileName, classlib::TStrings& Records, bool StopOnError) {
  return LoadWith(FileName, Records, StopOnError, false);
}

bool LoadSerialVectorFileSkippingSiliconId(const std::string& FileName, classlib::TStrings& Records,
                                           bool StopOnError) {
  return LoadWith(FileName, Records, StopOnError, true);
}

namespace {
// Shared by single waits and by plays; while it is empty the waiting is real. Nothing here locks
// it, so it is to be set while no other thread waits or plays.
TSerialVectorProcessor::TWaitHook gWaitHook;
}  // namespace

void SetJTagWaitHook(TSerialVectorProcessor::TWaitHook Hook) { gWaitHook = std::move(Hook); }

void JTagWaitMilliseconds(int32_t N) {
  if (N <= 0) return;
  if (gWaitHook) {
    gWaitHook(static_cast<uint32_t>(N) * 1000u);
    return;
  }
  rtl::WaitMS(N);
}

int64_t PlaySerialVectorRecords(const classlib::TStrings& Records, IJTagChannel* Channel, int32_t DeviceIndex,
                                uint8_t PlayMode, bool StopOnError, std::string* Problem, int64_t* Played) {
  BeginHourGlass();
  struct TEnd {
    ~TEnd() { EndHourGlass(); }
  } end;
  TSerialVectorProcessor player(StopOnError, false);
  if (gWaitHook) player.SetWaitHook(gWaitHook);
  player.SetChannel(Channel);
  player.SetDeviceIndex(DeviceIndex);
  player.SetPlayMode(PlayMode);
  int64_t bits = player.Play(Records);
  // Both outputs are optional and are set only once Play has returned; an exception leaves them
  // untouched.
  if (Problem) *Problem = player.Problem();
  if (Played) *Played = player.BitsPlayed();
  return bits;
}

}  // namespace fpga
