/*
 * Keeps the recent and favourite filter expressions of one editor kind as string lists, loading
 * them from the options store or an older text file and saving them back. The string list holds
 * the text and a raw pointer, while FEntries owns the entry, so Append records the owner first and
 * removal takes the item out before freeing its entry. Load chooses between the options format,
 * the old text format and the defaults; its stored expressions pass through AddExpression, which
 * applies the size limit. The module-wide lists live from CreateExpressionLists to
 * FreeExpressionLists, which saves them before they go.
 */
#include "design/recent_expressions.h"

#include <algorithm>
#include <exception>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/interfaces.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/client.h"
#include "rtl/folders.h"
#include "rtl/parameter_list.h"

namespace design {

using classlib::IPtr;
using classlib::OleCheck;

namespace {

// The list's own operations say a bad index as its earlier form did (EListError).
void CheckListIndex(int32_t Index, int32_t Count) {
  if (Index < 0 || Index >= Count)
    throw classlib::EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

const char* const cMarker = "ReversibleExpressions";

IPtr<rtl::IOptionsManager> OptionsManager() {
  IPtr<rtl::IClient> client = rtl::Client();
  IPtr<rtl::IOptionsManager> manager;
  if (client) OleCheck(client->GetOptionsManager(manager));
  return manager;
}

std::unique_ptr<TRecentExpressionList> GRecent;
std::unique_ptr<TFavoriteExpressionList> GFavorite;

}  // namespace

// ---------------------------------------------------------------- encoding

std::string EncodeExpression(std::string_view Text) {
  // Bars are doubled before line breaks turn into bars; the other order would double the bars that
  // stand for line breaks. For example, "a|b" CR LF "c" becomes "a||b|c".
  std::string bars = classlib::StringReplace(Text, "|", "||", classlib::rfReplaceAll);
  return classlib::StringReplace(bars, "\r\n", "|", classlib::rfReplaceAll);
}

std::string DecodeExpression(std::string_view Text) {
  std::string reversed;
  // Scanning backwards pairs the bars from the right, so "a|||b" is read as a, line break, bar, b.
  // The text a, bar, line break, b encodes to the same string, which is why
  // EncodeExpressionReversibly tests the round trip.
  for (size_t i = Text.size(); i > 0;) {
    char c = Text[i - 1];
    if (c == '|' && i >= 2 && Text[i - 2] == '|') {
      reversed += '|';
      i -= 2;
    } else if (c == '|') {
      // The buffer is built back to front, so the pair goes in as LF CR and comes out as CR LF
      // after the final reversal.
      reversed += "\n\r";
      --i;
    } else {
      reversed += c;
      --i;
    }
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string EncodeExpressionReversibly(std::string_view Text) {
  std::string plain = EncodeExpression(Text);
  // The plain form must not start like the escaped form and must decode to the same text. Two line
  // breaks in a row fail the second test: they encode to "||", which decodes to one bar, so they
  // are written as "%%0D%0A%0D%0A".
  if ((plain.empty() || plain[0] != '%') && DecodeExpression(plain) == Text) return plain;
  std::string escaped = "%";
  for (char c : Text) {
    switch (c) {
      case '%': escaped += "%25"; break;
      case '|': escaped += "%7C"; break;
      case '\r': escaped += "%0D"; break;
      case '\n': escaped += "%0A"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string DecodeExpressionReversibly(std::string_view Text) {
  if (Text.empty() || Text[0] != '%') return DecodeExpression(Text);
  std::string result;
  // Starts after the leading "%", which marks the form and is not part of the expression.
  for (size_t i = 1; i < Text.size(); ++i) {
    std::string_view code = Text.substr(i, 3);
    if (code == "%25") result += '%';
    else if (code == "%7C") result += '|';
    else if (code == "%0D") result += '\r';
    else if (code == "%0A") result += '\n';
    else {
      // Not written by us: kept as it stands.
      result += Text[i];
      continue;
    }
    // Skips two characters of the code; the loop's own increment takes the third.
    i += 2;
  }
  return result;
}

// ---------------------------------------------------------------- highlight parameters

std::string HighlightParamsToString(uint8_t Flags, bool ClearExisting) {
  auto b = [](bool v) { return std::string(v ? "True" : "False"); };
  return "Select=" + b(Flags & cHighlightSelect) + "|Zoom=" + b(Flags & cHighlightZoom) + "|Clear=" +
         b(ClearExisting) + "|Mask=" + b(Flags & cHighlightMask);
}

void StringToHighlightParams(const std::string& Params, uint8_t& Flags, bool& ClearExisting) {
  if (Params.empty()) {
    Flags = cHighlightMask | cHighlightZoom | cHighlightSelect;
    ClearExisting = true;
    return;
  }
  // A flag that is missing or holds something other than "True" counts as off, so "Zoom=True"
  // alone gives Flags = 2 and ClearExisting = false.
  auto flag = [&](const char* Name) {
    std::string v;
    return rtl::GetState_Parameter(Params, Name, v) && classlib::SameText(v, "True");
  };
  Flags = (flag("Mask") ? cHighlightMask : 0) | (flag("Zoom") ? cHighlightZoom : 0) |
          (flag("Select") ? cHighlightSelect : 0);
  // What is written is "Clear"; older stores may hold "ClearExisting".
  std::string v;
  if (rtl::GetState_Parameter(Params, "Clear", v) || rtl::GetState_Parameter(Params, "ClearExisting", v))
    ClearExisting = classlib::SameText(v, "True");
  else
    ClearExisting = false;
}

// ---------------------------------------------------------------- the list

QL_DEFINE_CLASS(TRecentExpression, classlib::TObject)
QL_DEFINE_CLASS(TRecentExpressionList, classlib::TStringList)
QL_DEFINE_CLASS(TFavoriteExpressionList, TRecentExpressionList)

TRecentExpressionList::TRecentExpressionList() { SetCaseSensitive(true); }

// The entries go with the list; the items are emptied first so that nothing points at a freed entry.
TRecentExpressionList::~TRecentExpressionList() { TStringList::Clear(); }

std::unique_ptr<TRecentExpressionList> TRecentExpressionList::Create() {
  std::unique_ptr<TRecentExpressionList> list(new TRecentExpressionList());
  // Load runs after construction because it calls the virtual AddAllEntry, Prefix and
  // LoadDefaults; from the base constructor the favourites' overrides would not be reached.
  list->Load();
  return list;
}

std::unique_ptr<TFavoriteExpressionList> TFavoriteExpressionList::Create() {
  std::unique_ptr<TFavoriteExpressionList> list(new TFavoriteExpressionList());
  list->Load();
  return list;
}

void TRecentExpressionList::Load() {
  // The all-entry goes in first to take index 0, the place that saving and dropping skip in the
  // recent list. FEditorKind must be filled before FileName() is called, since the name is built
  // from it. Without an options manager, exists stays false and the defaults are loaded.
  AddAllEntry();
  if (IPtr<rtl::IServerModule> server = rtl::Server()) OleCheck(server->GetModuleName(FEditorKind));
  IPtr<rtl::IOptionsManager> manager = OptionsManager();
  bool exists = false;
  if (manager) OleCheck(manager->OptionsExist(FEditorKind, FileName(), exists));
  if (exists)
    LoadFromFile(FileName());
  else
    LoadDefaults();
}

void TRecentExpressionList::LoadDefaults() {
  LoadOldFormat(rtl::SpecialFolder_QuorinSystem() + "Example" + FEditorKind + "Filters.Txt");
}

void TRecentExpressionList::AddAllEntry() {
  auto all = std::make_unique<TRecentExpression>();
  all->AllEntry = true;
  all->Description = "(All)";
  // Goes straight to Append, because AddExpression turns away the empty expression this entry has.
  Append(std::move(all));
}

std::string TRecentExpressionList::SectionName() const { return Prefix() + " " + FEditorKind + " Filter Expressions"; }

std::string TRecentExpressionList::FileName() const {
  return classlib::IncludeTrailingPathDelimiter(rtl::SpecialFolder_QuorinApplicationData()) + FEditorKind +
         Prefix() + "Filters.Txt";
}

TRecentExpression* TRecentExpressionList::OwnEntry(const classlib::TObject* Object) const {
  // Addresses are compared, not followed, so an object that someone else attached to an item gives
  // nil instead of being taken for an entry.
  if (!Object) return nullptr;
  for (const std::unique_ptr<TRecentExpression>& e : FEntries)
    if (e.get() == Object) return e.get();
  return nullptr;
}

void TRecentExpressionList::FreeEntry(const classlib::TObject* Object) {
  for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
    if (it->get() == Object) {
      FEntries.erase(it);
      return;
    }
}

void TRecentExpressionList::Append(std::unique_ptr<TRecentExpression> Entry) {
  // The raw pointer is taken before the move, which leaves Entry empty.
  TRecentExpression* entry = Entry.get();
  FEntries.push_back(std::move(Entry));
  AddObject(entry->Expression, entry);
}

TRecentExpression* TRecentExpressionList::GetExpression(int32_t Index) const {
  return Index >= 0 && Index < Count() ? OwnEntry(GetObject(Index)) : nullptr;
}

void TRecentExpressionList::AddExpression(const std::string& Expression, const std::string& Description,
                                          uint8_t Flags, bool ClearExisting) {
  if (Expression.empty()) return;
  auto e = std::make_unique<TRecentExpression>();
  e->Expression = Expression;
  e->Description = Description;
  e->HighlightFlags = Flags;
  e->ClearExisting = ClearExisting;
  Append(std::move(e));
  // With 100 items present, the 101st makes the recent list delete index 1, keeping the all-entry
  // at 0, while the favourites delete index 100, the item just added.
  if (Count() > cMaxItems) DropOverflow();
}

void TRecentExpressionList::DropOverflow() { Delete(FirstStoredIndex()); }

void TFavoriteExpressionList::DropOverflow() { Delete(Count() - 1); }

void TRecentExpressionList::Delete(int Index) {
  CheckListIndex(Index, Count());
  // The address is read before the item goes and the entry is freed after it, so no item is left
  // pointing at a freed entry. FreeEntry ignores an object this list did not make.
  const classlib::TObject* entry = GetObject(Index);
  TStringList::Delete(Index);
  FreeEntry(entry);
}

void TRecentExpressionList::Clear() {
  TStringList::Clear();
  FEntries.clear();
}

void TRecentExpressionList::Move(int CurrentIndex, int NewIndex) {
  if (CurrentIndex != NewIndex) {
    // Both indexes are checked before the item is taken out, so a bad NewIndex cannot lose it.
    CheckListIndex(CurrentIndex, Count());
    CheckListIndex(NewIndex, Count());
    const std::string text = Get(CurrentIndex);
    classlib::TObject* entry = GetObject(CurrentIndex);
    // The base Delete is used because this class's own would free the entry that is put back on
    // the next line. NewIndex counts positions after the removal: moving 1 to 3 in A, B, C, D
    // gives A, C, D, B.
    TStringList::Delete(CurrentIndex);
    InsertObject(NewIndex, text, entry);
  }
  for (const TChangeHandler& h : FHandlers) h(this);
}

void TRecentExpressionList::LoadFromFile(const std::string& FileName) {
  IPtr<rtl::IOptionsManager> manager = OptionsManager();
  IPtr<rtl::IOptionsReader> reader;
  if (manager) OleCheck(manager->GetOptionsReader(FEditorKind, FileName, reader));
  std::string newFormat;
  // A missing key, like a missing reader, leaves newFormat empty and so leads to the old text
  // format.
  if (reader) OleCheck(reader->ReadString(SectionName(), "NewFileFormat", "", newFormat));
  if (classlib::SameText(newFormat, "True"))
    LoadFromOptions();
  else
    LoadOldFormat(FileName);
}

void TRecentExpressionList::LoadFromOptions() {
  IPtr<rtl::IOptionsManager> manager = OptionsManager();
  IPtr<rtl::IOptionsReader> reader;
  if (manager) OleCheck(manager->GetOptionsReader(FEditorKind, FileName(), reader));
  if (!reader) return;
  const std::string section = SectionName(), p = Prefix();
  std::string marker;
  OleCheck(reader->ReadString(section, cMarker, "", marker));
  // Sections without the marker go through DecodeExpression, where a leading "%" is ordinary text
  // and not a sign of the escaped form.
  const bool reversible = classlib::SameText(marker, "True");
  int32_t count = 0;
  OleCheck(reader->ReadInteger(section, p + "ExpressionCount", 0, count));
  for (int32_t n = 1; n <= count; ++n) {
    const std::string k = std::to_string(n);
    std::string expression, description, params;
    OleCheck(reader->ReadString(section, p + "Expression" + k, "", expression));
    OleCheck(reader->ReadString(section, p + "Description" + k, "", description));
    OleCheck(reader->ReadString(section, p + "HighlightParams" + k, "", params));
    expression = reversible ? DecodeExpressionReversibly(expression) : DecodeExpression(expression);
    // The recent list writes no key 1, since the all-entry holds that place; it reads as empty and
    // is skipped here. The all-entry plus two expressions is stored as count 3 with keys 2 and 3.
    if (expression.empty()) continue;
    uint8_t flags = 0;
    bool clear = false;
    StringToHighlightParams(params, flags, clear);
    AddExpression(expression, description, flags, clear);
  }
}

void TRecentExpressionList::LoadOldFormat(const std::string& FileName) {
  if (!classlib::FileExists(FileName)) return;
  classlib::TStringList lines;
  lines.LoadFromFile(FileName);
  std::string expression;
  auto flush = [&] {
    AddExpression(expression, "", cHighlightMask | cHighlightZoom | cHighlightSelect, true);
    expression.clear();
  };
  // Lines up to a blank one form a single expression: "A", "B", "", "C" gives "A" CR LF "B", then
  // "C". Repeated blank lines flush an empty text, which AddExpression ignores.
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = lines.Get(i);
    if (line.empty()) {
      flush();
      continue;
    }
    if (!expression.empty()) expression += "\r\n";
    expression += line;
  }
  // The last block needs its own flush, as the file may end without a blank line.
  flush();
}

void TRecentExpressionList::SaveToOptions() const {
  IPtr<rtl::IOptionsManager> manager = OptionsManager();
  if (!manager) return;
  IPtr<rtl::IOptionsWriter> writer;
  OleCheck(manager->GetOptionsWriter(FEditorKind, writer));
  if (!writer) return;
  const std::string section = SectionName(), p = Prefix();
  // Erasing first removes the higher-numbered keys of a formerly longer list, which the loop below
  // would not overwrite.
  OleCheck(writer->EraseSection(section));
  OleCheck(writer->WriteString(section, "NewFileFormat", "True"));
  OleCheck(writer->WriteString(section, cMarker, "True"));
  OleCheck(writer->WriteInteger(section, p + "ExpressionCount", Count()));
  for (int32_t i = FirstStoredIndex(); i < Count(); ++i) {
    const std::string k = std::to_string(i + 1);
    // an item added as plain text has no entry: it is stored with no settings
    const TRecentExpression* entry = GetExpression(i);
    const uint8_t flags = entry ? entry->HighlightFlags : 0;
    const bool clear = entry && entry->ClearExisting;
    OleCheck(writer->WriteString(section, p + "Expression" + k, EncodeExpressionReversibly(Get(i))));
    OleCheck(writer->WriteString(section, p + "Description" + k, entry ? entry->Description : ""));
    OleCheck(writer->WriteString(section, p + "HighlightParams" + k, HighlightParamsToString(flags, clear)));
  }
}

// ---------------------------------------------------------------- the module-wide lists

void (*CreateExpressionListsProc)() = nullptr;
void (*FreeExpressionListsProc)() = nullptr;

TRecentExpressionList* RecentExpressions() { return GRecent.get(); }
TFavoriteExpressionList* FavoriteExpressions() { return GFavorite.get(); }

void CreateExpressionLists() {
  GRecent = TRecentExpressionList::Create();
  GFavorite = TFavoriteExpressionList::Create();
}

void FreeExpressionLists() {
  std::exception_ptr failure;
  // The casts give both pointers one type, which the braced list needs.
  for (TRecentExpressionList* list : {static_cast<TRecentExpressionList*>(GRecent.get()),
                                      static_cast<TRecentExpressionList*>(GFavorite.get())}) {
    if (!list) continue;
    try {
      list->SaveToOptions();
    } catch (...) {
      // The first failure is held back so that the other list still gets its save and both are
      // freed before it is raised. Afterwards the accessors return nil.
      if (!failure) failure = std::current_exception();
    }
  }
  GRecent.reset();
  GFavorite.reset();
  if (failure) std::rethrow_exception(failure);
}

TScriptPackRegistryKeys ScriptPackRegistryKeys() {
  TScriptPackRegistryKeys keys;
  // Root ends in a backslash, so a subkey can be appended to it directly.
  keys.Root = rtl::SpecialKey_SoftwareQuorinApp() + " (Dream VCL)\\";
  keys.ReportDesigner = keys.Root + "Instant Report\\Version 4.11";
  return keys;
}

}  // namespace design
