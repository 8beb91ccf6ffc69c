#pragma once
// The recent and favourite filter expressions of one host editor, kept in the host's options store (one
// section per list and editor kind); the older plain-text file is still read. The host side creates the two
// module-wide lists through a hook before use and frees them (which saves them) afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/string_list.h"

namespace design {

constexpr uint8_t cHighlightMask = 1;
constexpr uint8_t cHighlightZoom = 2;
constexpr uint8_t cHighlightSelect = 4;

// An entry of a list: the item's text is its expression.
class TRecentExpression : public classlib::TObject {
  QL_DECLARE_CLASS(TRecentExpression)
 public:
  std::string Expression;
  std::string Description;
  bool AllEntry = false;
  bool ClearExisting = false;
  uint8_t HighlightFlags = 0;
};

// A string list whose items are the expressions, each with its entry as the item's object. The list owns
// the entries it made; an item added through the plain string-list operations has none.
class TRecentExpressionList : public classlib::TStringList {
  QL_DECLARE_CLASS(TRecentExpressionList)
 public:
  static constexpr int32_t cMaxItems = 100;  // the all-entry included
  using TChangeHandler = std::function<void(TRecentExpressionList*)>;

  // A list for the current editor kind, loaded from the options store (or the example file).
  static std::unique_ptr<TRecentExpressionList> Create();
  ~TRecentExpressionList() override;

  virtual std::string Prefix() const { return "Recent"; }
  virtual void LoadDefaults();
  virtual void AddAllEntry();
  virtual int32_t FirstStoredIndex() const { return 1; }

  // Nil when Index is out of range or the item has no entry of this list.
  TRecentExpression* GetExpression(int32_t Index) const;
  void AddExpression(const std::string& Expression, const std::string& Description, uint8_t Flags,
                     bool ClearExisting);
  // Free the items' entries with them.
  void Delete(int Index) override;
  void Clear() override;
  // The item keeps its entry; the change handlers run even when nothing moved.
  void Move(int CurrentIndex, int NewIndex) override;
  void AddChangeHandler(TChangeHandler Handler) { FHandlers.push_back(std::move(Handler)); }

  const std::string& EditorKind() const { return FEditorKind; }
  std::string SectionName() const;
  // <application data>/<kind><prefix>Filters.Txt
  std::string FileName() const;

  void LoadFromFile(const std::string& FileName);
  void LoadFromOptions();
  void LoadOldFormat(const std::string& FileName);
  // Writes the whole list; failures of the store are the host layer's exceptions.
  void SaveToOptions() const;

 protected:
  TRecentExpressionList();
  void Load();
  // The recent list makes room by dropping its oldest stored entry; the favourites refuse the new one.
  virtual void DropOverflow();
  void Append(std::unique_ptr<TRecentExpression> Entry);

 private:
  // The entry this list made, or nil.
  TRecentExpression* OwnEntry(const classlib::TObject* Object) const;
  void FreeEntry(const classlib::TObject* Object);

  std::vector<std::unique_ptr<TRecentExpression>> FEntries;
  std::vector<TChangeHandler> FHandlers;
  std::string FEditorKind;
};

class TFavoriteExpressionList : public TRecentExpressionList {
  QL_DECLARE_CLASS(TFavoriteExpressionList)
 public:
  static std::unique_ptr<TFavoriteExpressionList> Create();

  std::string Prefix() const override { return "Favorite"; }
  void LoadDefaults() override {}
  void AddAllEntry() override {}
  int32_t FirstStoredIndex() const override { return 0; }

 protected:
  TFavoriteExpressionList() = default;
  void DropOverflow() override;
};

// ---- the stored form of an expression ----
// Every "|" doubled, then every CR LF pair one "|"; decoded from the end.
std::string EncodeExpression(std::string_view Text);
std::string DecodeExpression(std::string_view Text);
// The form this module writes: the text above wherever it decodes back to the expression, else "%" and
// the expression with "%", "|", CR and LF written as %25, %7C, %0D and %0A. Sections so written carry
// "ReversibleExpressions=True".
std::string EncodeExpressionReversibly(std::string_view Text);
std::string DecodeExpressionReversibly(std::string_view Text);

// The highlight settings as written ("Select=True|Zoom=True|Clear=True|Mask=True"), and as read: an empty
// text stands for all three flags and clear existing.
std::string HighlightParamsToString(uint8_t Flags, bool ClearExisting);
void StringToHighlightParams(const std::string& Params, uint8_t& Flags, bool& ClearExisting);

// ---- the module-wide lists ----
TRecentExpressionList* RecentExpressions();
TFavoriteExpressionList* FavoriteExpressions();
void CreateExpressionLists();
// Saves both lists, then frees them (also when a save fails; the first failure is raised afterwards).
void FreeExpressionLists();
// The hooks the host side calls; set at start-up, cleared at shut-down.
extern void (*CreateExpressionListsProc)();
extern void (*FreeExpressionListsProc)();

// The registry locations the script pack's settings would move to. This engine keeps no such settings:
// nothing reads these texts.
struct TScriptPackRegistryKeys {
  std::string Root;            // <application key> (Dream VCL)\ .
  std::string ReportDesigner;  // <root>Instant Report\Version 4.11
};
TScriptPackRegistryKeys ScriptPackRegistryKeys();

}  // namespace design
