/*
 * Spreads strings over hashed buckets, so that a lookup searches one short sorted list instead of
 * all the strings. Adding and finding hash the string with the same folding, and the hash picks
 * the slot; adding fills an empty slot through CreateBucket, while a lookup leaves it empty and
 * answers absent. The case flag is fixed at construction, since it decides both the bucket and the
 * comparison inside it.
 */
#include "rtl/hash_string_list.h"

namespace rtl {

QL_DEFINE_CLASS(THashStringList, classlib::TObject)

THashStringList::THashStringList(bool caseSensitive) : FCaseSensitive(caseSensitive) {}

THashStringList::~THashStringList() = default;

std::unique_ptr<TFastStringList> THashStringList::CreateBucket() {
  auto bucket = std::make_unique<TFastStringList>();
  bucket->SetCaseSensitive(FCaseSensitive);
  bucket->SetSorted(true);
  bucket->SetDuplicates(classlib::dupIgnore);
  return bucket;
}

int THashStringList::BucketIndexOf(std::string_view s) const {
  uint16_t crc = 0xFFFF;
  auto feed = [&crc](uint8_t byte) {
    uint8_t x = static_cast<uint8_t>(byte ^ (crc >> 8));
    x = static_cast<uint8_t>(x ^ (x >> 4));
    crc = static_cast<uint16_t>((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
  };
  // The empty string feeds one zero byte: x becomes 0xFF, then 0xF0, the CRC 0xE1F0, and its low
  // 10 bits give bucket 0x1F0, that is 496.
  feed(static_cast<uint8_t>(s.size() & 0xFF));
  for (char c : s) {
    auto b = static_cast<uint8_t>(c);
    if (!FCaseSensitive && b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
    feed(b);
  }
  return crc & 0x3FF;
}

TFastStringList& THashStringList::Bucket(std::string_view s) {
  auto& slot = FBuckets[static_cast<size_t>(BucketIndexOf(s))];
  if (!slot) slot = CreateBucket();
  return *slot;
}

const TFastStringList* THashStringList::BucketIfMade(std::string_view s) const {
  return FBuckets[static_cast<size_t>(BucketIndexOf(s))].get();
}

void THashStringList::AddObject(std::string_view s, classlib::TObject* obj) { Bucket(s).AddObject(std::string(s), obj); }

bool THashStringList::FindObject(std::string_view s, classlib::TObject*& obj, bool remove) {
  auto& slot = FBuckets[static_cast<size_t>(BucketIndexOf(s))];
  if (!slot) return false;
  int index = slot->IndexOf(s);
  if (index < 0) return false;
  // obj is written on a hit only; on a miss the caller's value stays.
  obj = slot->Objects(index);
  if (remove) slot->Delete(index);
  return true;
}

bool THashStringList::Exists(std::string_view s) const {
  const TFastStringList* b = BucketIfMade(s);
  return b && b->IndexOf(s) >= 0;
}

void THashStringList::Clear() {
  // The emptied buckets stay in their slots for later adds.
  for (auto& b : FBuckets)
    if (b) b->Clear();
}

}  // namespace rtl
