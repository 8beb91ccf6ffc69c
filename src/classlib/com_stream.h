#pragma once
// IStream: the system's stream interface as a peer hands it over (sequential read and write, a 64-bit seek
// with three origins, resizing). Only these members are declared; they keep the system's status codes.

#include <cstdint>

#include "classlib/interfaces.h"

namespace classlib {

constexpr uint32_t STREAM_SEEK_SET = 0;
constexpr uint32_t STREAM_SEEK_CUR = 1;
constexpr uint32_t STREAM_SEEK_END = 2;

class IStream : public IInterface {
 public:
  QL_INTERFACE_ID("{0000000C-0000-0000-C000-000000000046}")
  // Move up to `count` bytes; `done` (when given) receives how many moved.
  virtual HRESULT Read(void* buffer, uint32_t count, uint32_t* done) = 0;
  virtual HRESULT Write(const void* buffer, uint32_t count, uint32_t* done) = 0;
  // Moves by `move` from the origin; `newPosition` (when given) receives the position reached.
  virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(uint64_t newSize) = 0;

 protected:
  ~IStream() = default;
};

}  // namespace classlib
