#pragma once
// The serial-vector (SVF) player: reads an SVF file statement by statement, keeps the statements it can
// execute (writing them to a copy of the file with the extension ".SVFOUT"), and plays them on the host's
// JTAG channel for one device of the chain, with TDO comparison and retries of data shifts.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/interfaces.h"
#include "classlib/object.h"
#include "rtl/device_interfaces.h"

namespace classlib {
class TStream;
class TStrings;
}  // namespace classlib

namespace fpga {

class THighResTimer;

enum TSvfCommand : int32_t {
  svfUndefined, svfENDDR, svfENDIR, svfFREQUENCY, svfHDR, svfHIR, svfPIO, svfPIOMAP, svfRUNTEST, svfSDR, svfSIR,
  svfSTATE, svfTDR, svfTIR, svfTRST
};
inline constexpr int cSvfCommandCount = 15;
extern const char* const cSvfCommandNames[cSvfCommandCount];

// The first command word that begins the (trimmed) statement, case ignored, and the trimmed rest; False
// when the statement begins with none.
bool SplitSvfStatement(const std::string& Statement, TSvfCommand& Command, std::string& Rest);

// The longest shift a record may ask for, in bits (a whole bitstream of a large FPGA fits). A longer one is
// refused before anything is made for it: every bit is held as a character, several times over.
inline constexpr int64_t cMaxSvfShiftLength = int64_t(1) << 28;

class TSerialVectorProcessor : public classlib::TObject {
 public:
  // Waits of run tests go here instead of the timer when set (microseconds).
  using TWaitHook = std::function<void(uint32_t Microseconds)>;

  TSerialVectorProcessor(bool StopOnError, bool SkipSiliconId);
  ~TSerialVectorProcessor() override;

  // Shows the first problem of the file (its name, line and reason) in an error box before it fails.
  bool LoadFromFile(const std::string& FileName, classlib::TStrings& Records);
  // The statements of a stream; blank statements are skipped. Counts as errors the unknown statements and
  // the shifts whose length or values cannot be played as written (they are not kept).
  bool LoadFromStream(classlib::TStream& Stream, classlib::TStrings& Records);
  int64_t Play(const classlib::TStrings& Records);

  // One statement: False (and an empty statement) at the end of the stream. Blanks, TABs and line ends
  // inside parentheses are dropped: a value may be wrapped over indented lines.
  virtual bool ReadStatement(classlib::TStream& Stream, std::string& Statement);
  // The line of the stream where the statement read last begins (1 for the first).
  int32_t StatementLine() const { return FStatementLine; }
  bool ProcessRecord(int32_t Index, const std::string& Statement, const std::string& NextStatement);
  bool ParseRunTest(const std::string& Statement);
  void SetEndDRState(const std::string& Name);
  void SetEndIRState(const std::string& Name);
  void GotoStableState(rtl::TTapState State);
  void ProcessStatePath(const std::string& Path);
  void RunTestWait();
  bool ShiftDR(int32_t Index, int32_t Length, bool HasTDO);
  bool ShiftIR(int32_t Length, bool HasTDO);
  void ProcessState(const std::string& Rest);

  void SetChannel(rtl::IJTagChannel* Channel) { FChannel = Channel; }
  void SetDeviceIndex(int32_t Index) { FDeviceIndex = Index; }
  void SetPlayMode(uint8_t Mode) { FPlayMode = Mode; }
  void SetWaitHook(TWaitHook Hook) { FWaitHook = std::move(Hook); }

  int32_t ErrorCount() const { return FErrorCount; }
  // Why the load or the play failed: the first problem, "line N: reason" after a load, "record N (statement):
  // reason" after a play; empty when nothing failed.
  const std::string& Problem() const { return FProblem; }
  int64_t BitCount() const { return FBitCount; }
  // The bits the records played had shifted when the play ended, also when a failure made its count 0.
  int64_t BitsPlayed() const { return FBitsPlayed; }
  rtl::TTapState EndDRState() const { return FEndDRState; }
  rtl::TTapState EndIRState() const { return FEndIRState; }
  rtl::TTapState RunState() const { return FRunState; }
  int32_t RunCount() const { return FRunCount; }
  const std::string& SdrTDI() const { return FSdrTDI; }
  const std::string& SdrTDO() const { return FSdrTDO; }
  const std::string& SdrMask() const { return FSdrMask; }
  const std::string& SirTDI() const { return FSirTDI; }

 private:
  rtl::TTapState CurrentState();
  // Reads a hexadecimal value token into a bit string of the given length; False (with the record's
  // problem) when it does not fit.
  bool ReadBits(const char* Name, const std::string& Token, int64_t Length, std::string& Bits);
  // Why a kept shift statement cannot be played as written, following the TDI data in force as a play
  // would; empty when it can.
  std::string ShiftProblem(const std::string& Statement);

  std::string FSdrTDI, FSdrTDO, FSdrMask, FSdrSMask;
  std::string FSirTDI, FSirTDO, FSirMask, FSirSMask;
  int64_t FBitCount = 0, FBitsPlayed = 0;
  rtl::TTapState FEndDRState = rtl::RUN_TEST_IDLE;
  rtl::TTapState FEndIRState = rtl::RUN_TEST_IDLE;
  rtl::TTapState FRunState = rtl::RUN_TEST_IDLE;
  int32_t FRunCount = 0;
  rtl::IJTagChannel* FChannel = nullptr;
  int32_t FDeviceIndex = -1;
  uint8_t FPlayMode = 0;
  bool FSkipSiliconId;
  bool FStopOnError;
  bool FArmed = false, FSkipping = false;  // the silicon-ID skip, across statements
  std::unique_ptr<THighResTimer> FTimer;  // made by a play
  TWaitHook FWaitHook;
  int32_t FErrorCount = 0;
  std::string FProblem, FRecordProblem;
  int32_t FLine = 1, FStatementLine = 1;  // of the stream being read
  int64_t FHeldSdrBits = 0, FHeldSirBits = 0;  // the length of the TDI data in force while loading
};

bool LoadSerialVectorFile(const std::string& FileName, classlib::TStrings& Records, bool StopOnError);
bool LoadSerialVectorFileSkippingSiliconId(const std::string& FileName, classlib::TStrings& Records,
                                           bool StopOnError);
// The bits shifted, 0 when the play failed; Problem, when given, receives why, and Played the bits shifted
// until the play ended (BitsPlayed).
int64_t PlaySerialVectorRecords(const classlib::TStrings& Records, rtl::IJTagChannel* Channel, int32_t DeviceIndex,
                                uint8_t PlayMode, bool StopOnError, std::string* Problem = nullptr,
                                int64_t* Played = nullptr);

// Where the waits of plays and of the device routines go when set (tests and the simulated chain need no
// real time); nil: the waits really wait.
void SetJTagWaitHook(TSerialVectorProcessor::TWaitHook Hook);
// Waits N milliseconds through the hook, else by the clock.
void JTagWaitMilliseconds(int32_t N);

}  // namespace fpga
