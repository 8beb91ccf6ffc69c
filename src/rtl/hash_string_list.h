#pragma once
// THashStringList: a name index of 1024 small sorted buckets. A string's bucket is fixed by a CRC-16
// (CCITT polynomial 0x1021, most significant bit first, start 0xFFFF, no final XOR) over the low byte of its
// length and then its characters, a-z folded to A-Z unless the list is case-sensitive; the bucket is the
// CRC's low 10 bits. Objects attached to the strings are not owned. No lock: the owner serialises access.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "classlib/object.h"
#include "rtl/fast_string_list.h"

namespace rtl {

class THashStringList : public classlib::TObject {
  QL_DECLARE_CLASS(THashStringList)
 public:
  static constexpr int cBucketCount = 1024;

  explicit THashStringList(bool caseSensitive);
  ~THashStringList() override;

  bool CaseSensitive() const { return FCaseSensitive; }
  // A string already in its bucket is ignored and keeps its first object.
  void AddObject(std::string_view s, classlib::TObject* obj);
  // Hands out the string's object; with remove the entry goes. False when absent.
  bool FindObject(std::string_view s, classlib::TObject*& obj, bool remove);
  bool Find(std::string_view s, classlib::TObject*& obj) { return FindObject(s, obj, false); }
  bool Exists(std::string_view s) const;
  void Clear();
  int BucketIndexOf(std::string_view s) const;

 protected:
  // Makes one bucket: sorted, duplicates ignored, case as the list's. A descendant may hand out its own.
  virtual std::unique_ptr<TFastStringList> CreateBucket();

 private:
  TFastStringList& Bucket(std::string_view s);
  const TFastStringList* BucketIfMade(std::string_view s) const;

  bool FCaseSensitive;
  // Buckets are made on first use, through the virtual CreateBucket.
  std::array<std::unique_ptr<TFastStringList>, cBucketCount> FBuckets;
};

}  // namespace rtl
