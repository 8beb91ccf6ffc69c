/*
 * Keeps a project's build settings, toolchain selection and option values as text under named
 * sections of the options storage that the project hands out. Section names end in the current
 * toolchain's Group, so switching the toolchain switches the set that is read and written. Values
 * and section texts are read through ReadValue and ReadSection, which note the answers with
 * TGenerationInputs so that a recorded generation knows what it depended on. A source with its own
 * options has a section named after its path relative to the project, and a comma-separated file
 * list names those sources. RebaseFileOptions finds the sections to rename through that list
 * alone, so code that adds or clears a file's section must keep the list in step.
 */
#include "toolchain/load_save_options.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/line_text.h"
#include "rtl/message_dialogs.h"
#include "rtl/string_utils.h"
#include "toolchain/generation_record.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

using classlib::OleCheck;
using classlib::SameText;

QL_DEFINE_CLASS(TLoadSaveOptions, classlib::TObject)

const char* const kTccVersion = "1.0";
const char* const kSettingsSection = "KYV";
const char* const kDirectoriesSection = "Directories";

namespace {

const char* const kProjectOptionsSection = "DefaultOptions";
const char* const kFileListSection = "Options";
const char* const kFileListKey = "FileList";
// Stands between the relative name and the toolchain's group: "src/a.c" under group "X" has its
// options in "src/a.c_OptionsX".
const char* const kFileSectionSuffix = "_Options";

std::string BoolText(bool b) { return b ? "True" : "False"; }

// Empty pieces are dropped, so "a,,b," gives "a" and "b", and an empty text gives an empty list.
std::vector<std::string> SplitAtComma(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  for (char c : text) {
    if (c == ',') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

std::string JoinWithComma(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

int IndexOfNoCase(const std::vector<std::string>& items, const std::string& s) {
  for (size_t i = 0; i < items.size(); ++i)
    if (SameText(items[i], s)) return static_cast<int>(i);
  return -1;
}

}  // namespace

// ---- folder lists ----

namespace {

// A text without the blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text) {
  const size_t from = text.find_first_not_of(" \t");
  // A text of blanks only must end here: substr would throw on a start of npos.
  if (from == std::string_view::npos) return {};
  return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

}  // namespace

// Splits at semicolons; an item in quotes may hold semicolons and outer blanks, and a doubled
// quote inside it stands for one. The text a; "b;c" ;;"d""e" gives three folders: a, then b;c,
// then d"e. Empty items are dropped.
std::vector<std::string> FolderListItems(std::string_view rest) {
  std::vector<std::string> folders;
  while (!rest.empty()) {
    rest = TrimBlanks(rest);
    std::string item;
    if (!rest.empty() && rest[0] == '"') {
      // Each pass drops an opening quote and takes the text up to the next one. When another quote
      // follows at once, the pair was a doubled quote: one is added, and the second serves as the
      // opening quote of the next pass. Without a closing quote the whole rest is taken; the min
      // calls keep remove_prefix within the view, as going past its end is undefined.
      for (;;) {
        rest.remove_prefix(1);
        const size_t quote = std::min(rest.find('"'), rest.size());
        item.append(rest.substr(0, quote));
        rest.remove_prefix(std::min(quote + 1, rest.size()));
        if (rest.empty() || rest[0] != '"') break;
        item += '"';
      }
    }
    // For a quoted item this takes whatever stands between the closing quote and the semicolon, so
    // "a b"c becomes a bc. For a plain item it is the whole item.
    const size_t semicolon = std::min(rest.find(';'), rest.size());
    item.append(TrimBlanks(rest.substr(0, semicolon)));
    rest.remove_prefix(std::min(semicolon + 1, rest.size()));
    if (!item.empty()) folders.push_back(std::move(item));
  }
  return folders;
}

// Writes what FolderListItems reads back, quoting only where it must: a b stays as it is, c;d
// becomes "c;d" and e"f becomes "e""f".
std::string FolderListText(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& folder : folders) {
    if (!text.empty()) text += ';';
    // Only outer blanks call for quotes, since reading trims them from a plain item; inner ones
    // survive.
    if (folder.find_first_of(";\"") == std::string::npos && TrimBlanks(folder).size() == folder.size()) {
      text += folder;
      continue;
    }
    text += '"';
    for (char c : folder) text.append(c == '"' ? 2 : 1, c);
    text += '"';
  }
  return text;
}

void SetFolderList(classlib::TStrings& list, std::string_view text) {
  list.Clear();
  for (const std::string& folder : FolderListItems(text)) list.Add(folder);
}

std::vector<std::string> FolderListItems(const classlib::TStrings& list) {
  std::vector<std::string> folders;
  for (int i = 0; i < list.Count(); ++i) folders.push_back(list[i]);
  return folders;
}

std::string FolderListText(const classlib::TStrings& list) { return FolderListText(FolderListItems(list)); }

// ---- build settings ----

TBuildSettings::TBuildSettings() {
  for (auto* list : {&BinDirs, &IncDirs, &LibDirs, &SwPlatformDirs}) list->SetDelimiter(';');
  SetDefaults();
}

// These values are also the fallback for stored settings, because ReadBuildOptions passes the
// current values as defaults. Calling this before reading another project keeps the previous one's
// values from showing through. The lists are cleared before adding, so repeated calls do not pile
// up folders.
void TBuildSettings::SetDefaults() {
  KeepTmpFiles = false;
  UseMakeOptions = false;
  MakeOptions.clear();
  StopAfterError = true;
  SilentMode = true;
  AbsolutePathNames = false;
  UserMakefile = false;
  UserMakefileName.clear();
  OutputDir.clear();
  BinDirs.Clear();
  BinDirs.Add("$(PRODDIR)/bin");
  IncDirs.Clear();
  IncDirs.Add("$(PRODDIR)/include");
  LibDirs.Clear();
  LibDirs.Add("$(PRODDIR)/lib");
  SwPlatformDirs.Clear();
  SwPlatformDefault = true;
}

// ---- the store ----

TLoadSaveOptions::TLoadSaveOptions(ILSProject* project) : FProject(project) {
  // With both paths empty the old and new project are the same, so this only brings listed names
  // into their form relative to the project file. The project must already be able to give its
  // storage, file name and toolchain when this constructor runs.
  RebaseFileOptions("", "");
  CheckVersion();
}

// Asked of the project anew on each call and possibly null, so callers test it before use.
classlib::IPtr<rtl::IOptionsStorage> TLoadSaveOptions::Storage() const { return FProject->GetOptionsStorage(); }

// A storage without a version gets the current one. A different version only warns and stays
// stored until WriteOptions or WriteBuildOptions puts the current one in its place.
void TLoadSaveOptions::CheckVersion() {
  if (!Storage()) return;
  std::string stored = ReadString("TCCVersion", "");
  if (stored.empty()) {
    WriteString("TCCVersion", kTccVersion);
  } else if (!SameText(stored, kTccVersion)) {
    rtl::ShowWarning(std::string("Loading project saved with different TCC version [") + stored +
                     "]. Current Version [" + kTccVersion + "]");
  }
}

// Without a toolchain the bare name is used, so settings written then lie apart from those of any
// toolchain with a non-empty group.
std::string TLoadSaveOptions::SectionName(const std::string& name) const {
  TToolChain* tc = FProject->GetToolchain();
  return tc ? name + tc->Group : name;
}

// An empty file name stands for the project itself throughout this class.
bool TLoadSaveOptions::IsProjectFile(const std::string& fileName) const {
  return fileName.empty() || SameText(fileName, FProject->GetProjectFileName());
}

std::string TLoadSaveOptions::RelativeName(const std::string& fileName, const std::string& baseFileName) const {
  return ExtractRelativePath(baseFileName.empty() ? FProject->GetProjectFileName() : baseFileName, fileName);
}

std::string TLoadSaveOptions::FileSection(const std::string& relativeName) const {
  // SectionName of the name and the suffix, put together in one piece: asked for every source of a build.
  TToolChain* tc = FProject->GetToolchain();
  std::string section;
  section.reserve(relativeName.size() + std::strlen(kFileSectionSuffix) + (tc ? tc->Group.size() : 0));
  section.append(relativeName).append(kFileSectionSuffix);
  if (tc) section += tc->Group;
  return section;
}

// The project itself gets the section of default options, any other file the section of its
// relative path.
std::string TLoadSaveOptions::GetOptionSection(const std::string& fileName) const {
  // IsProjectFile and RelativeName in one, with the project's name asked for once: a build asks this of
  // every source.
  if (fileName.empty()) return SectionName(kProjectOptionsSection);
  const std::string project = FProject->GetProjectFileName();
  if (SameText(fileName, project)) return SectionName(kProjectOptionsSection);
  return FileSection(ExtractRelativePath(project, fileName));
}

// ---- single values ----

std::string TLoadSaveOptions::ReadValue(const std::string& section, const std::string& key,
                                        const std::string& def) const {
  // Without a storage the default is the answer, and nothing is noted.
  auto storage = Storage();
  if (!storage) return def;
  std::string value;
  OleCheck(storage->GetExternalParameterValue(section, key, def, value));
  // The default is noted along with the answer because the answer can depend on it.
  TGenerationInputs::NoteStorage('v', section, key, def, value);
  return value;
}

void TLoadSaveOptions::WriteValue(const std::string& section, const std::string& key, const std::string& value) {
  if (auto storage = Storage()) OleCheck(storage->ModifyExternalParameter(section, key, value));
}

std::string TLoadSaveOptions::ReadString(const std::string& key, const std::string& def) const {
  return ReadValue(SectionName(kSettingsSection), key, def);
}

void TLoadSaveOptions::WriteString(const std::string& key, const std::string& value) {
  WriteValue(SectionName(kSettingsSection), key, value);
}

bool TLoadSaveOptions::ReadBool(const std::string& key, bool current) const {
  // Only the exact opposite word changes a value; anything else keeps it.
  std::string text = ReadString(key, BoolText(current));
  // With current true, a stored "false" or "0" still gives true: only the exact "False" turns it
  // off. With current false, only the exact "True" turns it on.
  return current ? text != "False" : text == "True";
}

void TLoadSaveOptions::WriteBool(const std::string& key, bool value) { WriteString(key, BoolText(value)); }

void TLoadSaveOptions::CopySection(const std::string& sourceSection, const std::string& destSection) {
  auto storage = Storage();
  if (!storage) return;
  classlib::TStringList ids, values;
  // The source is read in full before the destination is cleared, so an empty source leaves the
  // destination empty, and a key given twice is copied once, with its later value.
  ReadSection(sourceSection, ids, values);
  OleCheck(storage->ClearExternalParameters(destSection));
  for (int i = 0; i < ids.Count(); ++i) OleCheck(storage->AddExternalParameter(destSection, ids[i], values[i]));
}

// ---- option values ----

void TLoadSaveOptions::ReadSection(const std::string& section, classlib::TStrings& ids,
                                   classlib::TStrings& values) const {
  // Both lists are emptied before the storage is tested, so a caller never keeps old entries.
  // Afterwards entry i of one belongs to entry i of the other.
  ids.Clear();
  values.Clear();
  auto storage = Storage();
  if (!storage) return;
  std::string text;
  OleCheck(storage->GetSectionText(section, text));
  TGenerationInputs::NoteStorage('t', section, "", "", text);
  classlib::TStringList lines;
  lines.SetText(text);
  struct TRead {
    std::string Id, Value;
    bool GivenAgain = false;  // by a later line
  };
  std::vector<TRead> read;
  // A key a person gave twice: the later stands, where it stands, as the storage answers for the key alone;
  // the earlier is not looked at again (its line break refuses nothing, its value is warned of nowhere).
  std::unordered_map<std::string, size_t> readAt;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines[i];
    if (line.empty()) continue;
    std::string id, value;
    SplitNameValue(line, id, value);
    // A line break inside a value comes escaped: it stays in its value and never starts another key.
    id = rtl::UnescapeLineText(id);
    // For the lines A=1, B=2, A=3 the map first holds A at 0; the third line marks entry 0 as
    // given again and moves A to 2, so the result is B=2, A=3. The index is read.size() because
    // the push_back below puts the entry there, and the map takes its own copy of the id before it
    // is moved from.
    auto [at, fresh] = readAt.try_emplace(id, read.size());
    if (!fresh) {
      read[at->second].GivenAgain = true;
      at->second = read.size();
    }
    read.push_back({std::move(id), rtl::UnescapeLineText(value)});
  }
  for (const TRead& r : read)
    if (!r.GivenAgain) {
      ids.Add(r.Id);
      values.Add(r.Value);
    }
  QL_ASSERT(ids.Count() == values.Count(), "Assertion failure");
}

void TLoadSaveOptions::ReadOptions(const std::string& fileName, classlib::TStrings& ids,
                                   classlib::TStrings& values) const {
  // The project's defaults come first and the file's own values replace them. With A=1, B=2 in the
  // project and A=5 in the file, A is deleted and the file's entries are appended: B=2, A=5. The
  // order of keys can therefore differ between files.
  ReadSection(SectionName(kProjectOptionsSection), ids, values);
  if (IsProjectFile(fileName)) return;
  classlib::TStringList fileIds, fileValues;
  ReadSection(GetOptionSection(fileName), fileIds, fileValues);
  for (int i = 0; i < fileIds.Count(); ++i) {
    int at = ids.IndexOf(fileIds[i]);
    if (at >= 0) {
      // Deleted from both lists at the same index, or the later values would slide to the wrong
      // ids.
      ids.Delete(at);
      values.Delete(at);
    }
  }
  ids.AddStrings(fileIds);
  values.AddStrings(fileValues);
}

void TLoadSaveOptions::WriteOptions(const std::string& fileName, const classlib::TStrings& ids,
                                    const classlib::TStrings& values) {
  auto storage = Storage();
  if (!storage) return;
  std::string section = GetOptionSection(fileName);
  // The section is replaced as a whole: an id the caller leaves out is gone afterwards, and an id
  // without a matching value is stored with an empty one.
  OleCheck(storage->ClearExternalParameters(section));
  for (int i = 0; i < ids.Count(); ++i)
    OleCheck(storage->AddExternalParameter(section, ids[i], i < values.Count() ? values[i] : std::string()));
  // Must follow the writing of the section, since the list is adjusted by whether the storage now
  // has that section.
  UpdateFileList(fileName);
  WriteString("TCCVersion", kTccVersion);
}

bool TLoadSaveOptions::FileHasOptions(const std::string& fileName) const {
  auto storage = Storage();
  if (!storage) return false;
  bool exists = false;
  const std::string section = GetOptionSection(fileName);
  OleCheck(storage->SectionExists(section, exists));
  TGenerationInputs::NoteStorage('s', section, "", "", exists ? "1" : "0");
  return exists;
}

// ---- build settings ----

void TLoadSaveOptions::ReadBuildOptions(TBuildSettings& s) const {
  // Each current value goes in as the default, so a key that is not stored leaves its setting
  // alone.
  s.KeepTmpFiles = ReadBool("KeepTmpFiles", s.KeepTmpFiles);
  s.StopAfterError = ReadBool("StopAfterError", s.StopAfterError);
  s.SilentMode = ReadBool("SilentMode", s.SilentMode);
  s.AbsolutePathNames = ReadBool("AbsolutePathNames", s.AbsolutePathNames);
  s.UseMakeOptions = ReadBool("UseMakeOptions", s.UseMakeOptions);
  s.UserMakefile = ReadBool("UserMakefile", s.UserMakefile);
  s.MakeOptions = ReadString("MakeOptions", s.MakeOptions);
  s.UserMakefileName = ReadString("UserMakefileName", s.UserMakefileName);
  s.OutputDir = ReadString("OutputDir", s.OutputDir);
  std::string options = SectionName(kProjectOptionsSection);
  SetFolderList(s.SwPlatformDirs, ReadValue(options, "SwPlatformDir", FolderListText(s.SwPlatformDirs)));
  // Kept as a digit among the project's options, unlike the True and False words of ReadBool; any
  // text other than "1" counts as false.
  s.SwPlatformDefault = ReadValue(options, "SwPlatformDefault", BoolToDigit(s.SwPlatformDefault)) == "1";
  ReadDirectories(s.BinDirs, s.IncDirs, s.LibDirs);
}

void TLoadSaveOptions::ReadDirectories(classlib::TStrings& binDirs, classlib::TStrings& incDirs,
                                       classlib::TStrings& libDirs) const {
  auto storage = Storage();
  if (!storage) return;
  std::string section = SectionName(kDirectoriesSection);
  bool exists = false;
  OleCheck(storage->SectionExists(section, exists));
  // Without the section the caller's lists stay as they are. With it all three are replaced, even
  // by an empty list.
  if (!exists) return;
  auto read = [&](classlib::TStrings& list, const char* key) {
    list.Clear();
    // Folders are numbered from 1 and the first empty answer ends the list: with BinDir1, BinDir2
    // and BinDir4 stored, BinDir4 is not reached.
    for (int n = 1;; ++n) {
      std::string value = ReadValue(section, key + classlib::IntToStr(n), "");
      if (value.empty()) break;
      list.Add(value);
    }
  };
  read(binDirs, "BinDir");
  read(incDirs, "IncDir");
  read(libDirs, "LibDir");
}

void TLoadSaveOptions::ReadToolchainSelection(std::string& toolchainName, std::string& deviceName) const {
  toolchainName = ReadString("ToolchainName", toolchainName);
  deviceName = ReadString("DeviceName", deviceName);
}

bool TLoadSaveOptions::ReadToolchainSelectionOfGroup(const std::string& group, std::string& toolchainName,
                                                     std::string& deviceName) const {
  // A default that no real name is expected to equal, so a missing key can be told from one stored
  // empty.
  const char* const absent = "\x01";
  // Built from the given group instead of through SectionName, so another group's selection can be
  // read while the current toolchain stays. When that group has none, both output strings are left
  // untouched.
  const std::string section = kSettingsSection + group;
  std::string value = ReadValue(section, "ToolchainName", absent);
  if (value == absent) return false;
  toolchainName = value;
  deviceName = ReadValue(section, "DeviceName", deviceName);
  return true;
}

void TLoadSaveOptions::WriteBuildOptions(const TBuildSettings& s, const std::string& toolchainName,
                                         const std::string& deviceName) {
  auto storage = Storage();
  if (!storage) return;
  // This clears the version too, which is why it is written again at the end. The two SwPlatform
  // settings lie in the project's option section and are not touched here.
  OleCheck(storage->ClearExternalParameters(SectionName(kSettingsSection)));
  WriteBool("KeepTmpFiles", s.KeepTmpFiles);
  WriteBool("StopAfterError", s.StopAfterError);
  WriteBool("SilentMode", s.SilentMode);
  WriteBool("AbsolutePathNames", s.AbsolutePathNames);
  WriteBool("UseMakeOptions", s.UseMakeOptions);
  WriteBool("UserMakefile", s.UserMakefile);
  WriteString("MakeOptions", s.MakeOptions);
  WriteString("UserMakefileName", s.UserMakefileName);
  WriteString("OutputDir", s.OutputDir);
  WriteString("ToolchainName", toolchainName);
  WriteString("DeviceName", deviceName);
  std::string section = SectionName(kDirectoriesSection);
  // Without clearing, a list that shrank from three folders to two would leave BinDir3 behind, and
  // ReadDirectories would pick it up again.
  OleCheck(storage->ClearExternalParameters(section));
  // Numbers start at 1 and run without a gap, as ReadDirectories expects.
  auto write = [&](const classlib::TStrings& list, const char* key) {
    for (int i = 0; i < list.Count(); ++i)
      WriteValue(section, key + classlib::IntToStr(i + 1), rtl::UnQuote(list[i]));
  };
  write(s.BinDirs, "BinDir");
  write(s.IncDirs, "IncDir");
  write(s.LibDirs, "LibDir");
  WriteString("TCCVersion", kTccVersion);
}

// ---- the file list ----

std::vector<std::string> TLoadSaveOptions::ReadFileList() const {
  return SplitAtComma(ReadValue(SectionName(kFileListSection), kFileListKey, ""));
}

void TLoadSaveOptions::WriteFileList(const std::vector<std::string>& items) {
  WriteValue(SectionName(kFileListSection), kFileListKey, JoinWithComma(items));
}

void TLoadSaveOptions::UpdateFileList(const std::string& fileName) {
  if (IsProjectFile(fileName)) return;
  std::vector<std::string> items = ReadFileList();
  std::string name = RelativeName(fileName);
  int at = IndexOfNoCase(items, name);
  bool hasSection = FileHasOptions(fileName);
  // A listed file that has a section needs no change. One with a section but not listed is added,
  // and one listed without a section is taken out.
  if (hasSection && at >= 0) return;
  if (hasSection)
    items.push_back(name);
  else if (at >= 0)
    items.erase(items.begin() + at);
  WriteFileList(items);
}

void TLoadSaveOptions::CopyFileOptions(const std::string& sourceFile, const std::string& destFile) {
  // Replaces all of the destination's options. If the destination is the project, its default
  // options are replaced and no list entry is made.
  CopySection(GetOptionSection(sourceFile), GetOptionSection(destFile));
  if (IsProjectFile(destFile)) return;
  // The list is kept under the same (group-suffixed) section that every other routine reads.
  std::vector<std::string> items = ReadFileList();
  std::string name = RelativeName(destFile);
  if (IndexOfNoCase(items, name) >= 0) return;
  items.push_back(name);
  WriteFileList(items);
}

void TLoadSaveOptions::DeleteFileOptions(const std::string& fileName) {
  auto storage = Storage();
  if (!storage) return;
  std::vector<std::string> items = ReadFileList();
  int at = IndexOfNoCase(items, RelativeName(fileName));
  if (at >= 0) items.erase(items.begin() + at);
  // For an empty name or the project's own this clears the project's default options.
  OleCheck(storage->ClearExternalParameters(GetOptionSection(fileName)));
  WriteFileList(items);
}

// Moves each listed file's options to the name it has relative to the new project path. Going from
// /p/x.prj to /q/y.prj, "src/a.c" is expanded to "/p/src/a.c" and becomes "../p/src/a.c". An empty
// old path means the project's present name, an empty new path the old one. Only the sections and
// list of the current toolchain's group are moved.
void TLoadSaveOptions::RebaseFileOptions(const std::string& oldProjectPath, const std::string& newProjectPath) {
  if (!Storage()) return;
  std::string oldPath = oldProjectPath.empty() ? FProject->GetProjectFileName() : oldProjectPath;
  std::string newPath = newProjectPath.empty() ? oldPath : newProjectPath;
  std::vector<std::string> items = ReadFileList();
  std::string before = JoinWithComma(items);
  for (std::string& item : items) {
    // A relative entry is resolved against the old project's folder, since that is what it was
    // written relative to.
    std::string full = classlib::IsAbsolutePath(item)
                           ? item
                           : classlib::ExpandFileName(ExtractDirPart(oldPath) + item);
    std::string rebased = ExtractRelativePath(newPath, full);
    // This skip protects the options: with an unchanged name the copy would go onto itself and the
    // clearing after it would wipe the section. Names that differ only in case count as unchanged.
    if (SameText(rebased, item)) continue;
    CopySection(FileSection(item), FileSection(rebased));
    classlib::OleCheck(Storage()->ClearExternalParameters(FileSection(item)));
    item = rebased;
  }
  std::string after = JoinWithComma(items);
  // Written only when an entry changed, so the call from the constructor normally leaves the list
  // alone.
  if (!SameText(after, before)) WriteFileList(items);
}

}  // namespace toolchain
