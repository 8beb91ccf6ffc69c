#pragma once
// TStrings and TStringList: ordered lists of text with an object per item, name=value access, the
// comma-separated and delimited text forms, and sorted lists with a duplicates policy.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/object.h"

namespace classlib {

class TStream;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TObject {
  QL_DECLARE_CLASS(TStrings)
 public:
  TStrings() = default;
  ~TStrings() override = default;

  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& s);
  virtual TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* obj);
  virtual void Insert(int index, const std::string& s) = 0;
  void InsertObject(int index, const std::string& s, TObject* obj);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const std::string& s);
  virtual int AddObject(const std::string& s, TObject* obj);
  void Append(const std::string& s) { Add(s); }
  void AddStrings(const TStrings& other);
  void AddStrings(const std::vector<std::string>& items);
  virtual void Assign(const TStrings& other);
  virtual void Exchange(int index1, int index2);
  virtual void Move(int curIndex, int newIndex);
  bool Equals(const TStrings& other) const;

  virtual int IndexOf(std::string_view s) const;
  virtual int IndexOfName(std::string_view name) const;
  int IndexOfObject(const TObject* obj) const;

  std::string operator[](int index) const { return Get(index); }
  std::string Strings(int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;
  // An empty value removes the name's item, as the Pascal list does.
  void SetValue(std::string_view name, const std::string& value);

  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char c) { FDelimiter = c; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char c) { FQuoteChar = c; }
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char c) { FNameValueSeparator = c; }

  // Items followed by a line break each (LF); reading splits at CR LF, LF or CR.
  std::string Text() const;
  void SetText(std::string_view text);
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  // The delimited-text rule: items are cut at the delimiter and at every character 1 to 32 (runs skipped);
  // an item starting with the quote runs to its matching quote, doubled quotes inside standing for one;
  // two delimiters in a row give an empty item, a delimiter at the very end adds an empty last item.
  // Writing quotes an item that holds a character 0 to 32, the delimiter or the quote.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  std::vector<std::string> ToVector() const;

  // Compares two items as IndexOf, Find and the name lookups do.
  virtual int CompareStrings(std::string_view a, std::string_view b) const;

 protected:
  virtual void SetUpdateState(bool /*updating*/) {}
  [[noreturn]] void Error(const std::string& messageFormat, int index) const;

 private:
  char FDelimiter = ',';
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
  int FUpdateCount = 0;
};

// Splits text by the delimited-text rule; the routine behind SetDelimitedText, usable without a list.
std::vector<std::string> SplitDelimited(std::string_view text, char delimiter, char quote = '"');
// Joins items by the delimited-text rule; the routine behind DelimitedText.
std::string JoinDelimited(const std::vector<std::string>& items, char delimiter, char quote = '"');

class TStringList : public TStrings {
  QL_DECLARE_CLASS(TStringList)
 public:
  using TNotifyEvent = std::function<void(TStringList*)>;

  TStringList() = default;
  explicit TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
  ~TStringList() override;

  int Count() const override { return static_cast<int>(FItems.size()); }
  std::string Get(int index) const override;
  // The item's text itself, for reading many without a copy each; valid until the list changes.
  const std::string& GetRef(int index) const;
  // Room for this many items, so that a list filled with many does not move them again and again.
  void SetCapacity(int capacity);
  void Put(int index, const std::string& s) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const std::string& s) override;
  // On a sorted list that ignores duplicates, a string already there keeps its first object.
  int AddObject(const std::string& s, TObject* obj) override;
  void Exchange(int index1, int index2) override;
  int IndexOf(std::string_view s) const override;
  int IndexOfName(std::string_view name) const override;

  // Binary search of a sorted list: true when found; index is the match (the first of equal items) or the
  // place where s would go.
  bool Find(std::string_view s, int& index) const;
  virtual void Sort();
  void CustomSort(const std::function<int(TStringList*, int, int)>& compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates d) { FDuplicates = d; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  int CompareStrings(std::string_view a, std::string_view b) const override;

 protected:
  void SetUpdateState(bool updating) override;
  void Changed();
  void Changing();

 private:
  struct Item {
    std::string Text;
    TObject* Obj = nullptr;
  };
  void InsertItem(int index, const std::string& s, TObject* obj);
  // Whether the list compares with its own CompareStrings (CompareText, or CompareStr when case matters), which
  // its searches then work out in line; a derived list may compare otherwise.
  bool OwnComparison() const;
  // The first item whose text, or whose part before the name-value separator (names), equals s, -1 when none.
  int IndexOfEqual(std::string_view s, bool names) const;
  void CheckIndex(int index) const;
  const Item& At(int index) const { return *FItems[static_cast<size_t>(index)]; }
  Item& At(int index) { return *FItems[static_cast<size_t>(index)]; }
  // The items, each owned by the list: an insertion into a long sorted list moves pointers, not texts.
  std::vector<Item*> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
};

}  // namespace classlib
