#pragma once
// The stand-in board editor's exported function family (Kelvra.so): the 278 names of the family, of which
// the 69 that the proxies call exchange state with the open boards and the others answer 1. Each exchanged
// value is a field of its object (of the board, of one of its layers or layer pairs) named as the
// argument; a field never given answers zero, an empty text or the editor's own default. A control export
// opens and closes board files; every call can be logged with its arguments by position.
//
// The C functions themselves are generated from the family's list (pcb_exports_gen.cpp); in-process
// tests reach them through ExportAddress.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "design/pcb_api.h"
#include "host/kelvra/kelvra.h"

namespace kelvra {

// One argument as the generated function hands it over.
struct TArg {
  enum TType : uint8_t {
    kByte, kInt, kByteP, kWordP, kIntP, kUIntP, kRealP, kLayerP, kTextP, kSegmentsP, kRecordP
  } Type;
  int64_t Value = 0;     // by value
  void* Pointer = nullptr;
  int Capacity = 0;      // texts: their buffer's characters
};
inline TArg Arg(uint8_t V) { return {TArg::kByte, V}; }
inline TArg Arg(int32_t V) { return {TArg::kInt, V}; }
inline TArg Arg(uint8_t* P) { return {TArg::kByteP, 0, P}; }
inline TArg Arg(uint16_t* P) { return {TArg::kWordP, 0, P}; }
inline TArg Arg(int32_t* P) { return {TArg::kIntP, 0, P}; }
inline TArg Arg(uint32_t* P) { return {TArg::kUIntP, 0, P}; }
inline TArg Arg(double* P) { return {TArg::kRealP, 0, P}; }
inline TArg Arg(design::TV7_Layer* P) { return {TArg::kLayerP, 0, P}; }
template <int N>
TArg Arg(design::TPcbString<N>* P) {
  return {TArg::kTextP, 0, P, N};
}
inline TArg Arg(design::TPolySegment* P) { return {TArg::kSegmentsP, 0, P}; }
inline TArg Arg(design::TPcbRecord27* P) { return {TArg::kRecordP, 0, P}; }

// What every generated function calls: the entry point's index, its arguments' names and values.
int32_t Dispatch(design::TPcbApiIndex Index, const char* const* Names, TArg* Args, int Count);
// What the names the proxies never call do: they log and answer 1.
int32_t Unused(design::TPcbApiIndex Index);

// The generated tables: every exported name with its address, and the called ones' signatures (argument
// names and types as the family's list writes them).
struct TExportEntry {
  const char* Name;
  void* Address;
};
const TExportEntry* ExportTable(int& Count);
struct TSignature {
  design::TPcbApiIndex Index;
  int Count;
  const char* Names[40];
  const char* Types[40];
};
const TSignature* Signatures(int& Count);
const TSignature* SignatureOf(design::TPcbApiIndex Index);

// The fields a board file may give an object of a kind, or the board ([Board], Kind 25) or a layer
// ([Layer N], Kind -1), each with the type its argument has ("PI", "PS255", ...).
std::map<std::string, std::string> FieldsOfKind(int32_t Kind);
constexpr int32_t cBoardKind = 25, cLayerKind = -1;

// The address of an exported name of the family (or of the control export), nullptr for any other name.
void* ExportAddress(const std::string& Name);

// Board files: opening one makes it the current board and answers its handle; a bad file raises
// EBoardFileError. Closing answers false for a handle that names no open board.
int32_t OpenBoard(const std::string& FileName);
bool CloseBoard(int32_t Handle);
void CloseAllBoards();
// Puts a board in place (as a test or the board server has it) and answers its handle.
int32_t AddOpenBoard(IPtr<TBoard> Board);
IPtr<TBoard> CurrentBoard();

// The call log: one line per call, "Name(a1, a2, ...) = result", arguments by position, each as it stands
// after the call (texts quoted, segments and byte buffers counted).
void SetCallLogging(bool On);
const std::vector<std::string>& CallLog();
void ClearCallLog();

// The control export: Command 1 opens the file Text (answers the handle, or 0 with the error in Buffer),
// 2 closes Handle (0 done, 1 unknown handle), 3 switches the call log on (Handle 1) or off (0), 4 copies
// the call log, one line each, into Buffer (answers the length it needs), 5 hands out the module's board
// server "PCB": Buffer is a slot of a pointer's size that receives its rtl::IServerModule with a reference
// for the caller (answers 0, 1 when the slot is too small). The server serves the board opened last, the
// very object the exported family reads and writes; with no board open it opens an empty one of its own.
extern "C" int32_t KelvraControl(int32_t Command, int32_t Handle, const char* Text, char* Buffer, int32_t Capacity);
enum : int32_t { cControlOpen = 1, cControlClose = 2, cControlLog = 3, cControlReadLog = 4, cControlServer = 5 };

// The module's one board server (made by the first cControlServer), nil before.
IPtr<TServer> ModuleServer();

}  // namespace kelvra
