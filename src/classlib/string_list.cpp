/*
 * Implements lists of strings with an object pointer beside each string, in two layers. The base
 * class builds its text, delimited, name-value and file operations on a few virtual primitives
 * such as Get, Insert and Delete; the derived class stores the items and replaces the searches
 * with faster ones. Edits are bracketed by Changing and Changed, which stay silent while an update
 * is open; closing the outermost update reports the batch once. A sorted list is searched by
 * halving, so its order has to agree with CompareStrings.
 */
#include "classlib/string_list.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/stream.h"
#include "classlib/sysutils.h"

namespace classlib {

QL_DEFINE_CLASS(TStrings, TObject)
QL_DEFINE_CLASS(TStringList, TStrings, [](TClass& c) { c.Factory = [] { return new TStringList; }; })

// ---------------------------------------------------------------- the delimited-text rule

std::vector<std::string> SplitDelimited(std::string_view text, char delimiter, char quote) {
  std::vector<std::string> items;
  size_t n = text.size();
  // A NUL ends the text, as it ends a zero-terminated one.
  size_t nul = text.find('\0');
  if (nul != std::string_view::npos) n = nul;
  // Bytes from 0x80 up, as in UTF-8 text, do not count as blanks whether char is signed or not.
  auto isSpace = [](char c) { return c >= 1 && c <= 32; };
  size_t p = 0;
  while (p < n && isSpace(text[p])) ++p;
  // Blanks separate items as the delimiter does: with a comma, the text a b,c gives a, b and c.
  while (p < n) {
    std::string item;
    if (text[p] == quote) {
      item = ExtractQuotedStr(text.substr(0, n), p, quote);
    } else {
      // The run may be empty, and it still makes an item: in a,,b the scan stops at once on the
      // second comma and an empty string is added.
      size_t start = p;
      while (p < n && !isSpace(text[p]) && text[p] != delimiter) ++p;
      item.assign(text.substr(start, p - start));
    }
    items.push_back(std::move(item));
    while (p < n && isSpace(text[p])) ++p;
    if (p < n && text[p] == delimiter) {
      // The loop below steps over the final delimiter and so ends the outer loop; the empty item
      // after it has to be added here. The text a, gives a and an empty string.
      if (p + 1 == n) items.emplace_back();
      do {
        ++p;
      } while (p < n && isSpace(text[p]));
    }
  }
  return items;
}

std::string JoinDelimited(const std::vector<std::string>& items, char delimiter, char quote) {
  // An empty text would split into no items at all, so a lone empty string is written as a pair of
  // quotes.
  if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& s = items[i];
    bool needQuote = false;
    // Whatever SplitDelimited takes as a boundary forces quotes. The unsigned cast keeps the bytes
    // of UTF-8 text from passing as control characters.
    for (char c : s)
      if (static_cast<unsigned char>(c) <= 32 || c == delimiter || c == quote) {
        needQuote = true;
        break;
      }
    if (i) out += delimiter;
    out += needQuote ? AnsiQuotedStr(s, quote) : s;
  }
  return out;
}

// ---------------------------------------------------------------- TStrings

void TStrings::Error(const std::string& messageFormat, int index) const {
  throw EStringListError(Format(messageFormat, {index}));
}

void TStrings::Put(int index, const std::string& s) {
  // Fetched before Delete, which drops the pointer together with the string.
  TObject* obj = GetObject(index);
  Delete(index);
  InsertObject(index, s, obj);
}

// The base keeps no objects: reading gives null and storing does nothing, so a subclass without
// objects needs neither override.
TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}

void TStrings::InsertObject(int index, const std::string& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

int TStrings::Add(const std::string& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const std::string& s, TObject* obj) {
  int index = Add(s);
  // The index comes from Add and not from the count, because an override of Add may place the
  // string elsewhere, as a sorted list does.
  PutObject(index, obj);
  return index;
}

void TStrings::AddStrings(const TStrings& other) {
  BeginUpdate();
  try {
    for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
  } catch (...) {
    // An update left open by an exception would silence later change reports, so the failure path
    // closes it as well. The other bulk methods follow the same pattern.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::AddStrings(const std::vector<std::string>& items) {
  BeginUpdate();
  try {
    for (const auto& s : items) Add(s);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(const TStrings& other) {
  // Clear would otherwise empty the source before it is copied.
  if (&other == this) return;
  BeginUpdate();
  try {
    Clear();
    FDelimiter = other.FDelimiter;
    FQuoteChar = other.FQuoteChar;
    FNameValueSeparator = other.FNameValueSeparator;
    // Items go in through AddObject, so a sorted target puts them in its own order.
    AddStrings(other);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Exchange(int index1, int index2) {
  BeginUpdate();
  try {
    // Both strings and both objects are read before the first Put overwrites one. Put keeps the
    // object already at its index, hence the separate PutObject calls.
    std::string s1 = Get(index1), s2 = Get(index2);
    TObject* o1 = GetObject(index1);
    TObject* o2 = GetObject(index2);
    Put(index1, s2);
    PutObject(index1, o2);
    Put(index2, s1);
    PutObject(index2, o1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  BeginUpdate();
  try {
    std::string s = Get(curIndex);
    TObject* obj = GetObject(curIndex);
    Delete(curIndex);
    // newIndex counts positions after the removal: moving 0 to 2 in a, b, c, d leaves b, c, d and
    // then gives b, c, a, d.
    InsertObject(newIndex, s, obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const { return CompareText(a, b); }

int TStrings::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    std::string s = Get(i);
    // The first separator divides the item: with = as separator, a=b=c has the name a and the
    // value b=c. Items without one have no name and are passed over.
    size_t p = s.find(FNameValueSeparator);
    if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* obj) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

std::string TStrings::Names(int index) const {
  std::string s = Get(index);
  size_t p = s.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int index) const {
  std::string s = Get(index);
  size_t p = s.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

std::string TStrings::Values(std::string_view name) const {
  // A missing name and a present name with an empty value both give an empty string; IndexOfName
  // tells them apart.
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValue(std::string_view name, const std::string& value) {
  int i = IndexOfName(name);
  // An empty value means removal, so SetValue does not store a name with nothing after it. Only
  // the first item of that name is replaced or deleted.
  if (!value.empty()) {
    std::string item = std::string(name) + FNameValueSeparator + value;
    if (i < 0)
      Add(item);
    else
      Put(i, item);
  } else if (i >= 0) {
    Delete(i);
  }
}

std::string TStrings::Text() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    out += Get(i);
    out += '\n';
  }
  return out;
}

void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  try {
    // Runs before text is read, so text must not be a view into this list's own strings.
    Clear();
    size_t p = 0, n = text.size();
    // CR LF, a lone CR and a lone LF each end one line: a, CR LF, LF, b gives a, an empty string
    // and b. A break at the very end adds no item, which matches the break Text() puts after the
    // last one.
    while (p < n) {
      size_t start = p;
      while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
      Add(std::string(text.substr(start, p - start)));
      if (p < n && text[p] == '\r') ++p;
      if (p < n && text[p] == '\n') ++p;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The comma and double quote are fixed here; the list's own delimiter and quote settings apply to
// DelimitedText.
std::string TStrings::CommaText() const { return JoinDelimited(ToVector(), ',', '"'); }

void TStrings::SetCommaText(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    AddStrings(SplitDelimited(text, ',', '"'));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::DelimitedText() const { return JoinDelimited(ToVector(), FDelimiter, FQuoteChar); }

void TStrings::SetDelimitedText(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    AddStrings(SplitDelimited(text, FDelimiter, FQuoteChar));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // The count drops before SetUpdateState runs, so Changed finds it at zero and can report. A call
  // without an open update does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::LoadFromFile(const std::string& fileName) {
  // read to the end, not by the size: a /proc file has none, and is bounded
  TFileStream f(fileName, fmOpenRead);
  // SetText starts after the whole file has been read, so a failed read leaves the list untouched.
  SetText(ReadOpenFile(f.Handle(), fileName));
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

void TStrings::LoadFromStream(TStream& stream) {
  // Takes what lies between the current position and the end, without rewinding the stream first.
  int64_t size = stream.Size() - stream.Position();
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  std::string text = Text();
  if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> v;
  v.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) v.push_back(Get(i));
  return v;
}

// ---------------------------------------------------------------- TStringList

TStringList::~TStringList() {
  // Deleting owned objects can run foreign code, so the handlers are dropped before a change could
  // be reported from a list that is going away.
  OnChange = nullptr;
  OnChanging = nullptr;
  for (Item* it : FItems) {
    if (FOwnsObjects) delete it->Obj;
    delete it;
  }
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

std::string TStringList::Get(int index) const {
  CheckIndex(index);
  return At(index).Text;
}

const std::string& TStringList::GetRef(int index) const {
  CheckIndex(index);
  // The reference points into a separately allocated item, so adding or moving other items leaves
  // it valid; changing or deleting this one does not.
  return At(index).Text;
}

void TStringList::SetCapacity(int capacity) {
  if (capacity > 0) FItems.reserve(static_cast<size_t>(capacity));
}

void TStringList::Put(int index, const std::string& s) {
  // A new text in place could break the order that Find relies on.
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index);
  Changing();
  At(index).Text = s;
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return At(index).Obj;
}

void TStringList::PutObject(int index, TObject* obj) {
  CheckIndex(index);
  Changing();
  At(index).Obj = obj;
  Changed();
}

void TStringList::InsertItem(int index, const std::string& s, TObject* obj) {
  Changing();
  // Holds the item until the vector has its pointer: if insert throws for lack of memory, the item
  // is freed.
  auto item = std::make_unique<Item>(Item{s, obj});
  FItems.insert(FItems.begin() + index, item.get());
  item.release();
  Changed();
}

void TStringList::Insert(int index, const std::string& s) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > Count()) Error("List index out of bounds (%d)", index);
  InsertItem(index, s, nullptr);
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, TObject* obj) {
  int index;
  if (!FSorted) {
    index = Count();
  } else if (Find(s, index)) {
    // Find has set index to the first equal item. dupIgnore returns it without storing obj, so the
    // caller still has obj on its hands; dupAccept inserts the new item before its equals. After a
    // miss, index is the place that keeps the order.
    switch (FDuplicates) {
      case dupIgnore:
        return index;
      case dupError:
        throw EStringListError("String list does not allow duplicates");
      case dupAccept:
        break;
    }
  }
  InsertItem(index, s, obj);
  return index;
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  // The item leaves the vector before its owned object is deleted, so code run by that object's
  // destructor does not meet a dying entry in the list.
  const std::unique_ptr<Item> item(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  if (FOwnsObjects) delete item->Obj;
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  Changing();
  // As in Delete, the list is already empty while owned objects are being destroyed.
  auto items = std::move(FItems);
  FItems.clear();
  for (Item* it : items) {
    if (FOwnsObjects) delete it->Obj;
    delete it;
  }
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
  Changed();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return FCaseSensitive ? CompareStr(a, b) : CompareText(a, b);
}

namespace {

// The binary search of Find with the comparison compare(item): the first item not below the key. same tells
// whether that item equals the key: the search ends on the item it last compared there, so that item needs no
// second comparison.
template <class Items, class Compare>
int Search(const Items& items, const Compare& compare, bool& same) {
  // Items before lo are below the key, items from hi on are not. For b in a, b, b, c: mid 2 is b,
  // hi is 2; mid 1 is b, hi is 1; mid 0 is a, lo is 1. The result is 1, the first of the equals.
  int lo = 0, hi = static_cast<int>(items.size());
  same = false;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    const int c = compare(items[static_cast<size_t>(mid)]->Text);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
      // Once an equal item is met, those before it are not above the key, so a later move of hi
      // lands on another equal one and the flag holds.
      same = c == 0;
    }
  }
  return lo;
}

}  // namespace

// A subclass may override CompareStrings, and the shortcuts below would bypass it, so they are
// limited to objects of exactly this class.
bool TStringList::OwnComparison() const { return typeid(*this) == typeid(TStringList); }

// Needs the items in CompareStrings order. On a miss, index still receives the place where s would
// be inserted.
bool TStringList::Find(std::string_view s, int& index) const {
  bool same;
  // A list that compares with CompareText folds the key once, not once per comparison.
  if (!FCaseSensitive && OwnComparison()) {
    const TFoldedKey key(s);
    index = Search(FItems, [&key](const std::string& item) { return key.Compare(item); }, same);
  } else {
    index = Search(FItems, [this, s](const std::string& item) { return CompareStrings(item, s); }, same);
  }
  return index < Count() && same;
}

int TStringList::IndexOf(std::string_view s) const {
  if (!FSorted) return IndexOfEqual(s, false);
  int index;
  return Find(s, index) ? index : -1;
}

// Scans even a sorted list: the order is that of whole items, which can differ from the order of
// their names.
int TStringList::IndexOfName(std::string_view name) const { return IndexOfEqual(name, true); }

int TStringList::IndexOfEqual(std::string_view s, bool names) const {
  const char separator = NameValueSeparator();
  // the part of an item compared, false when the item has none (a name lookup's item without separator)
  auto part = [&](const std::string& text, std::string_view& into) {
    if (!names) {
      into = text;
      return true;
    }
    const size_t p = text.find(separator);
    if (p == std::string::npos) return false;
    into = std::string_view(text).substr(0, p);
    return true;
  };
  const int n = Count();
  if (!OwnComparison()) {
    // Views into the stored strings avoid a copy per item, which the base method makes through
    // Get.
    std::string_view t;
    for (int i = 0; i < n; ++i)
      if (part(At(i).Text, t) && CompareStrings(t, s) == 0) return i;
    return -1;
  }
  // CompareText and CompareStr find texts equal only when their lengths are: a name lookup looks only at items
  // with a separator right after as many bytes as the name has, and then makes sure it is their first
  const size_t len = s.size();
  // For the name ab, the item ab=1 qualifies because its byte 2 is the separator, while abc=1 is
  // dropped without a text comparison.
  auto candidate = [&](const std::string& text) {
    if (!names) return text.size() == len;
    return text.size() > len && text[len] == separator;
  };
  // For the name a=b, the item a=b=c has a separator at 3, but its first one is at 1, so its name
  // is a and it does not match.
  auto first = [&](const std::string& text) { return !names || text.find(separator) == len; };
  if (FCaseSensitive) {
    for (int i = 0; i < n; ++i) {
      const std::string& text = At(i).Text;
      if (candidate(text) && std::string_view(text).substr(0, len) == s && first(text)) return i;
    }
    return -1;
  }
  const TFoldedKey key(s);
  for (int i = 0; i < n; ++i) {
    const std::string& text = At(i).Text;
    if (candidate(text) && key.Compare(std::string_view(text).substr(0, len)) == 0 && first(text)) return i;
  }
  return -1;
}

void TStringList::Sort() {
  // Goes through CompareStrings, as Find does, so that both agree on the order, including in a
  // subclass that overrides it.
  CustomSort([](TStringList* list, int a, int b) {
    return list->CompareStrings(list->At(a).Text, list->At(b).Text);
  });
}

void TStringList::CustomSort(const std::function<int(TStringList*, int, int)>& compare) {
  if (FItems.size() < 2) return;
  Changing();
  // Sort a permutation so that the comparer may look at the items by index.
  std::vector<int> order(FItems.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // FItems stays as it is until the sort is done, so the indexes given to the comparer remain
  // valid; the comparer must not change the list. Equal items keep their earlier order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
  std::vector<Item*> sorted;
  sorted.reserve(FItems.size());
  // For c, a, b the order is 1, 2, 0, and collecting the pointers that way gives a, b, c without
  // copying a string.
  for (int i : order) sorted.push_back(FItems[static_cast<size_t>(i)]);
  FItems = std::move(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (FSorted == value) return;
  // Once FSorted is set, searches rely on the order, so the items are sorted first. Switching it
  // off leaves them where they are.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  FCaseSensitive = value;
  // The items still stand in the order of the former comparison, and halving with the new one
  // could miss items that are present.
  if (FSorted) Sort();
}

}  // namespace classlib
