#include "host/stub/project_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <optional>
#include <string_view>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/atomic_file.h"
#include "rtl/line_text.h"

namespace host {

QL_DEFINE_CLASS(EProjectFileError, Exception)

// ---- option sections ----

TOptionSection* TOptionSections::Find(const std::string& Section) {
  for (auto& s : FSections)
    if (s.Name == Section) return &s;
  return nullptr;
}

const TOptionSection* TOptionSections::Find(const std::string& Section) const {
  for (const auto& s : FSections)
    if (s.Name == Section) return &s;
  return nullptr;
}

TOptionSection& TOptionSections::FindOrAdd(const std::string& Section) {
  if (TOptionSection* s = Find(Section)) return *s;
  FSections.push_back({Section, {}});
  return FSections.back();
}

const TOptionKey* TOptionSection::Key(const std::string& Name) const {
  // A key a person wrote twice: the later one stands, as it does where the section is read whole.
  for (auto it = Keys.rbegin(); it != Keys.rend(); ++it)
    if (it->Name == Name) return &*it;
  return nullptr;
}

const std::string* TOptionSections::Value(const std::string& Section, const std::string& Name) const {
  const TOptionSection* s = Find(Section);
  const TOptionKey* k = s ? s->Key(Name) : nullptr;
  return k ? &k->Value : nullptr;
}

void TOptionSections::Set(const std::string& Section, const std::string& Name, const std::string& Value) {
  TOptionSection& s = FindOrAdd(Section);
  for (auto it = s.Keys.rbegin(); it != s.Keys.rend(); ++it)
    if (it->Name == Name) {
      it->Value = Value;
      return;
    }
  s.Keys.push_back({Name, Value});
}

bool TOptionSections::Delete(const std::string& Section, const std::string& Name) {
  TOptionSection* s = Find(Section);
  // Every one of a key written twice: the earlier would stand once the later is gone.
  return s && std::erase_if(s->Keys, [&](const TOptionKey& k) { return k.Name == Name; }) > 0;
}

bool TOptionSections::Erase(const std::string& Section) {
  for (auto it = FSections.begin(); it != FSections.end(); ++it)
    if (it->Name == Section) {
      FSections.erase(it);
      return true;
    }
  return false;
}

// ---- escaping ----

std::string EscapeProjectText(const std::string& S) { return rtl::EscapeLineText(S); }

std::string UnescapeProjectText(const std::string& S) { return rtl::UnescapeLineText(S); }

// ---- reading ----

namespace {

[[noreturn]] void Malformed(const std::string& FileName, int Line, const std::string& What) {
  throw EProjectFileError(FileName + ":" + std::to_string(Line) + ": " + What);
}

bool IsBlank(std::string_view Line) {
  for (char c : Line)
    if (c != ' ' && c != '\t') return false;
  return true;
}

bool IsDocumentNumber(const std::string& Key) {
  if (Key.empty() || Key.size() > 9 || Key[0] == '0') return false;
  for (char c : Key)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::vector<TIniLine> ReadIniLines(const std::string& Text, const std::string& FileName) {
  std::vector<TIniLine> lines;
  // A project names thousands of documents: its lines are looked at where they lie, and kept in one block
  // taken at once rather than in ever larger ones.
  const std::string_view text = Text;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  int number = 0;
  for (size_t from = 0; from < text.size();) {
    const size_t lf = text.find('\n', from);
    std::string_view line = text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
    from = lf == std::string_view::npos ? text.size() : lf + 1;
    ++number;
    // An editor's byte-order mark is no part of the first line.
    if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsBlank(line)) continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      if (close == std::string_view::npos) Malformed(FileName, number, "section header without \"]\"");
      if (!IsBlank(line.substr(close + 1))) Malformed(FileName, number, "text after the section header");
      lines.push_back({number, true, std::string(line.substr(1, close - 1)), ""});
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) Malformed(FileName, number, "line without \"=\"");
    lines.push_back({number, false, rtl::UnescapeLineText(line.substr(0, eq)), rtl::UnescapeLineText(line.substr(eq + 1))});
  }
  return lines;
}

namespace {

// "U1:libref,U2:libref": each entry a designator and a library reference, neither empty.
std::vector<TFlowCore> ParseFlowCores(const std::string& Text, const std::string& FileName, int Line) {
  std::vector<TFlowCore> cores;
  if (Text.empty()) return cores;
  size_t start = 0;
  for (;;) {
    size_t comma = Text.find(',', start);
    std::string entry = Text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t colon = entry.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == entry.size() ||
        entry.find(':', colon + 1) != std::string::npos)
      Malformed(FileName, Line, "core \"" + entry + "\" in Cores= is not designator:library-reference");
    cores.push_back({entry.substr(0, colon), entry.substr(colon + 1)});
    if (comma == std::string::npos) return cores;
    start = comma + 1;
  }
}

}  // namespace

namespace {

TProjectFile ParseProjectLines(const std::vector<TIniLine>& Lines, const std::string& FileName) {
  enum { kNone, kProject, kDocuments, kFlow, kOptions } where = kNone;
  TProjectFile project;
  bool seenProject = false, seenDocuments = false;
  bool seenProductDir = false, seenVariables = false, seenOutputPath = false;
  bool seenFlowKeys[7] = {};
  TOptionSection* section = nullptr;

  for (const TIniLine& line : Lines) {
    const int number = line.Number;
    if (line.Section) {
      const std::string& name = line.Name;
      if (name == "Project") {
        if (seenProject) Malformed(FileName, number, "second [Project] section");
        seenProject = true;
        where = kProject;
      } else if (name == "Documents") {
        if (seenDocuments) Malformed(FileName, number, "second [Documents] section");
        seenDocuments = true;
        where = kDocuments;
      } else if (name == "Flow") {
        if (project.Flow.Present) Malformed(FileName, number, "second [Flow] section");
        project.Flow.Present = true;
        where = kFlow;
      } else {
        if (project.Options.Find(name)) Malformed(FileName, number, "second [" + name + "] section");
        section = &project.Options.FindOrAdd(name);
        where = kOptions;
      }
      continue;
    }
    const std::string& key = line.Name;
    const std::string& value = line.Value;
    switch (where) {
      case kNone: Malformed(FileName, number, "key before the first section");
      case kProject: {
        bool* seen = key == "ProductDir"   ? &seenProductDir
                     : key == "Variables"  ? &seenVariables
                     : key == "OutputPath" ? &seenOutputPath
                                           : nullptr;
        if (!seen) Malformed(FileName, number, "unknown key \"" + key + "\" in [Project]");
        if (*seen) Malformed(FileName, number, "second \"" + key + "\" in [Project]");
        *seen = true;
        (key == "ProductDir" ? project.ProductDir : key == "Variables" ? project.Variables : project.OutputPath) =
            value;
        project.Lines[seen == &seenProductDir ? 0 : seen == &seenVariables ? 1 : 2] = number;
        break;
      }
      case kDocuments:
        if (!IsDocumentNumber(key)) Malformed(FileName, number, "document key \"" + key + "\" is no number");
        if (value.empty()) Malformed(FileName, number, "document " + key + " has no file name");
        project.Documents.push_back(value);
        break;
      case kFlow: {
        static const char* const keys[] = {"Device",    "BasePath", "Script",       "Synthesizer",
                                           "Extension", "Cores",    "Configuration"};
        std::string cores;
        std::string* values[] = {&project.Flow.Device,    &project.Flow.BasePath, &project.Flow.Script,
                                 &project.Flow.Synthesizer, &project.Flow.Extension, &cores,
                                 &project.Flow.Configuration};
        size_t k = 0;
        while (k < std::size(keys) && key != keys[k]) ++k;
        if (k == std::size(keys)) Malformed(FileName, number, "unknown key \"" + key + "\" in [Flow]");
        if (seenFlowKeys[k]) Malformed(FileName, number, "second \"" + key + "\" in [Flow]");
        seenFlowKeys[k] = true;
        *values[k] = value;
        if (values[k] == &cores) project.Flow.Cores = ParseFlowCores(value, FileName, number);
        break;
      }
      case kOptions: section->Keys.push_back({key, value, number}); break;
    }
  }
  if (!seenProject) throw EProjectFileError(FileName + ": no [Project] section");
  project.Had = {seenProductDir, seenVariables, seenOutputPath, seenDocuments};
  std::copy(std::begin(seenFlowKeys), std::end(seenFlowKeys), project.Flow.Had.begin());
  return project;
}

}  // namespace

TProjectFile ParseProjectFile(const std::string& Text, const std::string& FileName) {
  return ParseProjectLines(ReadIniLines(Text, FileName), FileName);
}

// ---- writing ----

std::string ProjectFileText(const TProjectFile& Project, const std::string& FileName) {
  auto refuse = [&](const std::string& what) { throw EProjectFileError("cannot save " + FileName + ": " + what); };
  std::string out = "[Project]\n";
  auto key = [&out](bool had, const char* name, const std::string& value) {
    if (had || !value.empty()) out += name + ("=" + EscapeProjectText(value)) + "\n";
  };
  key(Project.Had[0], "ProductDir", Project.ProductDir);
  key(Project.Had[1], "Variables", Project.Variables);
  key(Project.Had[2], "OutputPath", Project.OutputPath);
  if (Project.Had[3] || !Project.Documents.empty()) out += "[Documents]\n";
  for (size_t i = 0; i < Project.Documents.size(); ++i) {
    if (Project.Documents[i].empty()) refuse("document " + std::to_string(i + 1) + " has no file name");
    out += std::to_string(i + 1) + "=" + EscapeProjectText(Project.Documents[i]) + "\n";
  }
  if (Project.Flow.Present) {
    const TFlowSection& flow = Project.Flow;
    out += "[Flow]\n";
    key(flow.Had[0], "Device", flow.Device);
    key(flow.Had[1], "BasePath", flow.BasePath);
    key(flow.Had[2], "Script", flow.Script);
    key(flow.Had[3], "Synthesizer", flow.Synthesizer);
    key(flow.Had[4], "Extension", flow.Extension);
    {
      std::string cores;
      for (const auto& core : flow.Cores) {
        if (core.Designator.empty() || core.LibraryReference.empty() ||
            (core.Designator + core.LibraryReference).find_first_of(":,") != std::string::npos)
          refuse("core \"" + core.Designator + ":" + core.LibraryReference + "\" cannot stand in Cores=");
        cores += (cores.empty() ? "" : ",") + core.Designator + ":" + core.LibraryReference;
      }
      key(flow.Had[5], "Cores", cores);
    }
    key(flow.Had[6], "Configuration", flow.Configuration);
  }
  for (const auto& section : Project.Options.Sections()) {
    if (section.Name == "Project" || section.Name == "Documents" || section.Name == "Flow")
      refuse("option section [" + section.Name + "] has a reserved name");
    if (section.Name.find_first_of("\r\n") != std::string::npos)
      refuse("option section name with a line break");
    out += "[" + section.Name + "]\n";
    for (const auto& key : section.Keys) {
      if (key.Name.find('=') != std::string::npos)
        refuse("key \"" + key.Name + "\" in [" + section.Name + "] holds \"=\"");
      std::string escaped = EscapeProjectText(key.Name);
      if (!escaped.empty() && escaped[0] == '[')
        refuse("key \"" + key.Name + "\" in [" + section.Name + "] begins with \"[\"");
      out += escaped + "=" + EscapeProjectText(key.Value) + "\n";
    }
  }
  return out;
}

namespace {

// A key as a warning names it: in double quotes where a blank at either end would not show.
std::string KeyText(const std::string& key) {
  const bool plain = !key.empty() && key.front() != ' ' && key.front() != '\t' && key.back() != ' ' && key.back() != '\t';
  return plain ? key : "\"" + key + "\"";
}

// "_gnu": a toolchain's group as the module puts it after a section's name.
bool IsGroupSuffix(std::string_view s) {
  if (s.empty()) return true;
  if (s[0] != '_' || s.size() == 1) return false;
  for (char c : s.substr(1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// For each line, the line of the first of its kind when it repeats it (else 0): a key of an option section that
// an earlier line of the section gave, a document (by its resolved path) that an earlier line listed.
std::vector<int> FirstLinesOfRepeats(const std::vector<TIniLine>& lines, const std::vector<std::string>& documents) {
  std::vector<int> first(lines.size(), 0);
  // In the order of the file: the first line that names a thing is kept, each later one points to it.
  std::unordered_map<std::string_view, size_t> seen;
  auto mark = [&](std::vector<std::pair<std::string_view, size_t>>& named) {
    if (named.size() < 2) return;
    seen.clear();
    seen.reserve(named.size());
    for (const auto& [name, line] : named) {
      const auto [at, added] = seen.try_emplace(name, line);
      if (!added) first[line] = lines[at->second].Number;
    }
  };
  std::vector<std::pair<std::string_view, size_t>> documentLines, keys;
  documentLines.reserve(documents.size());
  std::string_view section;
  for (size_t i = 0; i <= lines.size(); ++i) {
    if (i == lines.size() || lines[i].Section) {
      mark(keys);
      keys.clear();
      if (i < lines.size()) section = lines[i].Name;
    } else if (section == "Documents") {
      documentLines.emplace_back(documents[documentLines.size()], i);
    } else if (section != "Project" && section != "Flow") {
      keys.emplace_back(lines[i].Name, i);
    }
  }
  mark(documentLines);
  return first;
}

// The project file's full path, found once: a project named from the current folder would otherwise ask for
// that folder again for each of its documents.
std::string FullProjectPath(const std::string& FileName) {
  return std::filesystem::absolute(std::filesystem::path(FileName)).lexically_normal().string();
}

// projectPath and documents: FileName and the project's documents, resolved.
std::vector<std::string> ProjectLinesWarnings(const std::vector<TIniLine>& lines, const TProjectFile& project,
                                              const std::string& FileName, const std::string& projectPath,
                                              const std::vector<std::string>& documents) {
  // Made at the first [FILE_Options] section: most projects have none.
  std::unordered_set<std::string_view> documentSet;
  std::vector<std::string> warnings;
  auto warn = [&](int line, const std::string& what) {
    warnings.push_back(FileName + ":" + std::to_string(line) + ": warning: " + what);
  };
  static const char* const kStorage[] = {"KYV", "Options", "Directories", "DefaultOptions"};
  static const std::string kFileSuffix = "_Options";
  // A value given twice keeps only the later one; a document listed twice is built once: the line of the
  // first, for each line that gives one again.
  const std::vector<int> firstLines = FirstLinesOfRepeats(lines, documents);
  std::string section;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TIniLine& line = lines[i];
    if (!line.Section) {
      const bool options = section != "Project" && section != "Documents" && section != "Flow";
      // A document's line that landed below another section (appended at the end of the file) would
      // only be an unknown key there.
      if (options && IsDocumentNumber(line.Name))
        warn(line.Number, line.Name + "=" + line.Value + " in [" + section +
                              "] looks like a document: documents are listed under [Documents]; here it is "
                              "ignored");
      if (firstLines[i] > 0) {
        const std::string first = "(first at line " + std::to_string(firstLines[i]) + ")";
        if (options)
          warn(line.Number, KeyText(line.Name) + " is given twice in [" + section + "] " + first +
                                "; the value of this later line is the one used");
        else if (section == "Documents")
          warn(line.Number, "document " + line.Value + " is listed twice in [Documents] " + first +
                                "; it is built once");
      }
      continue;
    }
    section = line.Name;
    const std::string_view name = line.Name;
    if (name == "Project" || name == "Documents" || name == "Flow") continue;
    bool known = false;
    for (const char* base : kStorage)
      known = known || (name.rfind(base, 0) == 0 && IsGroupSuffix(name.substr(std::strlen(base))));
    if (known) continue;
    // FILE_Options, the group after it: the last "_Options" that a group (or nothing) follows.
    size_t at = name.rfind(kFileSuffix);
    while (at != std::string_view::npos && at > 0 && !IsGroupSuffix(name.substr(at + kFileSuffix.size())))
      at = name.rfind(kFileSuffix, at - 1);
    if (at == std::string_view::npos || at == 0) {
      warn(line.Number, "unknown section [" + line.Name +
                            "] is ignored: the sections are [Project], [Documents], [Flow], [KYV], [Options], "
                            "[Directories], [DefaultOptions] and [FILE_Options] for a document FILE, the option "
                            "sections with their toolchain's group after them (as [DefaultOptions_gnu])");
      continue;
    }
    const std::string file(name.substr(0, at));
    const std::string path = ResolveProjectPath(projectPath, file);
    if (documentSet.empty()) documentSet.insert(documents.begin(), documents.end());
    if (documentSet.count(path)) continue;
    std::string near;
    for (size_t i = 0; i < documents.size(); ++i)
      if (classlib::SameText(documents[i], path)) near = " (there is " + project.Documents[i] + ": names differ in case)";
    warn(line.Number, "section [" + line.Name + "] is ignored: " + file + " is no document of the project" + near);
  }
  return warnings;
}

}  // namespace

std::vector<std::string> ProjectFileWarnings(const std::string& Text, const std::string& FileName) {
  const std::vector<TIniLine> lines = ReadIniLines(Text, FileName);
  const TProjectFile project = ParseProjectLines(lines, FileName);
  const std::string projectPath = FullProjectPath(FileName);
  return ProjectLinesWarnings(lines, project, FileName, projectPath, ResolveProjectPaths(projectPath, project.Documents));
}

namespace {

std::vector<TIniLine> ReadProjectLines(const std::string& FileName) {
  const std::string text = classlib::ReadRegularFileAs<EProjectFileError>(
      FileName, [&] { return "cannot open " + FileName + ": " + std::strerror(errno); });
  return ReadIniLines(text, FileName);
}

}  // namespace

TProjectFile LoadProjectFile(const std::string& FileName, std::vector<std::string>* Warnings) {
  // Read once for the project and for the warnings.
  const std::vector<TIniLine> lines = ReadProjectLines(FileName);
  TProjectFile project = ParseProjectLines(lines, FileName);
  if (Warnings) {
    const std::string projectPath = FullProjectPath(FileName);
    *Warnings = ProjectLinesWarnings(lines, project, FileName, projectPath,
                                     ResolveProjectPaths(projectPath, project.Documents));
  }
  return project;
}

TOpenedProjectFile OpenProjectFile(const std::string& FileName) {
  const std::vector<TIniLine> lines = ReadProjectLines(FileName);
  TOpenedProjectFile opened;
  opened.File = ParseProjectLines(lines, FileName);
  opened.FullPath = FullProjectPath(FileName);
  opened.Documents = ResolveProjectPaths(opened.FullPath, opened.File.Documents);
  opened.Warnings = ProjectLinesWarnings(lines, opened.File, FileName, opened.FullPath, opened.Documents);
  return opened;
}

namespace {

// Why a save of FileName failed, from the save's own message: that names the file already, which the
// caller's message does as well.
std::string SaveFailureReason(const std::string& message, const std::string& fileName) {
  for (const char* start : {"Cannot write file \"", "Cannot create file \""}) {
    const std::string prefix = start + fileName + "\". ";
    if (message.rfind(prefix, 0) == 0) return message.substr(prefix.size());
  }
  return message;
}

// What stands under a name that is no regular file, as a message says it.
std::string NonFileKind(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) return "something else";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "something else";
}

}  // namespace

namespace {

// Writes the text over the file: a temporary beside it, renamed over it; the file as it was on any failure.
void SaveProjectText(const std::string& text, const std::string& FileName) {
  // The rename below needs only the folder's permission: a file kept from writing is asked first, and the
  // folder that must take the temporary file.
  const std::string folder = std::filesystem::path(FileName).parent_path().string();
  if ((::access(FileName.c_str(), F_OK) == 0 && ::access(FileName.c_str(), W_OK) != 0) ||
      ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
    throw EProjectFileError("cannot save " + FileName + ": " + std::strerror(errno));
  try {
    platform::WriteFileAtomically(FileName, text);
  } catch (const classlib::EStreamError& e) {
    throw EProjectFileError("cannot save " + FileName + ": " + SaveFailureReason(e.Message(), FileName));
  }
}

}  // namespace

void SaveProjectFile(const TProjectFile& Project, const std::string& FileName) {
  SaveProjectText(ProjectFileText(Project, FileName), FileName);
}

namespace {

struct TKeyChange {
  std::string Section, Name;
  std::optional<std::string> Value;  // none: the key goes
};

std::optional<std::string> KeyValue(const TOptionSections& Sections, const std::string& Section,
                                    const std::string& Name) {
  const std::string* value = Sections.Value(Section, Name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

// Every key that differs between the two, with its value in To.
std::vector<TKeyChange> KeyChanges(const TOptionSections& From, const TOptionSections& To) {
  std::vector<TKeyChange> changes;
  for (const auto& section : From.Sections())
    for (const auto& key : section.Keys)
      if (auto now = KeyValue(To, section.Name, key.Name); now != key.Value)
        changes.push_back({section.Name, key.Name, now});
  for (const auto& section : To.Sections())
    for (const auto& key : section.Keys)
      if (!From.Value(section.Name, key.Name)) changes.push_back({section.Name, key.Name, key.Value});
  return changes;
}

// [Directories] and [Directories_gnu]: the folder lists, each read from its key numbered 1 up to the first
// number missing, and all three only when the section is there.
bool IsFolderListSection(std::string_view name) {
  constexpr std::string_view kBase = "Directories";
  return name.substr(0, kBase.size()) == kBase && IsGroupSuffix(name.substr(kBase.size()));
}

// A section of folder lists that the window changed goes to the file as the window has it, every key of it:
// a list changed in one item, saved as that item alone, would be cut at the first number the file lacks, and
// a section made with one list would empty the other two.
void WholeFolderLists(const TProjectFile& Since, const TProjectFile& Now, const TProjectFile& Disk,
                      std::vector<TKeyChange>& changes) {
  std::vector<std::string> touched;
  for (const auto& change : changes)
    if (IsFolderListSection(change.Section) &&
        std::find(touched.begin(), touched.end(), change.Section) == touched.end())
      touched.push_back(change.Section);
  for (const std::string& name : touched) {
    // In the window's order: a section new to the file reads as the window wrote it.
    std::erase_if(changes, [&](const TKeyChange& c) { return c.Section == name; });
    const TOptionSection* now = Now.Options.Find(name);
    if (now)
      for (const auto& key : now->Keys)
        if (now->Key(key.Name) == &key) changes.push_back({name, key.Name, key.Value});
    for (const TProjectFile* other : {&Since, &Disk})
      if (const TOptionSection* section = other->Options.Find(name))
        for (const auto& key : section->Keys)
          if (!(now && now->Key(key.Name)) && std::none_of(changes.begin(), changes.end(), [&](const TKeyChange& c) {
                return c.Section == name && c.Name == key.Name;
              }))
            changes.push_back({name, key.Name, std::nullopt});
  }
}

// The file's text as lines, changed in place: every line nobody changes stays as it is, byte for byte (its
// blank lines, its escapes, its line ends); a new key joins the end of its section, a new section the end of
// the file.
class TTextPatch {
 public:
  TTextPatch(const std::string& text, const std::string& fileName) : FFileName(fileName) {
    for (size_t from = 0; from < text.size();) {
      const size_t lf = text.find('\n', from);
      const size_t to = lf == std::string::npos ? text.size() : lf + 1;
      FLines.push_back({text.substr(from, to - from), false, {}});
      from = to;
    }
    FNewline = !FLines.empty() && FLines[0].Text.size() >= 2 && FLines[0].Text.ends_with("\r\n") ? "\r\n" : "\n";
    for (const TIniLine& line : ReadIniLines(text, fileName)) {
      const size_t at = static_cast<size_t>(line.Number - 1);
      if (line.Section) {
        FSections.push_back({line.Name, at, at, {}, {}});
      } else if (!FSections.empty()) {
        FSections.back().Keys.emplace_back(line.Name, at);
        FSections.back().Last = at;
      }
    }
  }

  // The key's line (the later of a key given twice) gets the value; a key the section lacks is added.
  void Set(const std::string& section, const std::string& key, const std::string& value) {
    const std::string line = KeyLine(section, key, value);
    TSection* s = Find(section);
    if (!s) s = &Append(section);
    for (auto it = s->Keys.rbegin(); it != s->Keys.rend(); ++it)
      if (it->first == key) {
        Replace(it->second, line);
        return;
      }
    Add(*s, line);
  }
  // Every line of the key.
  void Delete(const std::string& section, const std::string& key) {
    if (TSection* s = Find(section))
      for (const auto& [name, at] : s->Keys)
        if (name == key) FLines[at].Gone = true;
  }
  // The header and every key of the section.
  void Erase(const std::string& section) {
    TSection* s = Find(section);
    if (!s) return;
    FLines[s->Header].Gone = true;
    for (const auto& key : s->Keys) FLines[key.second].Gone = true;
  }
  void Make(const std::string& section) {
    if (Find(section)) return;
    Checked(section);
    Append(section);
  }
  // The document lines of [Documents] become these, numbered from 1; the section follows [Project] when
  // the file has none.
  void SetDocuments(const std::vector<std::string>& documents) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < documents.size(); ++i) {
      if (documents[i].empty()) Refuse("document " + std::to_string(i + 1) + " has no file name");
      lines.push_back(std::to_string(i + 1) + "=" + EscapeProjectText(documents[i]));
    }
    TSection* s = Find("Documents");
    if (!s) {
      TSection* project = Find("Project");
      lines.insert(lines.begin(), "[Documents]");
      for (const std::string& line : lines) Add(*project, line);
      return;
    }
    for (const auto& key : s->Keys) FLines[key.second].Gone = true;
    for (const std::string& line : lines) FLines[s->Header].After.push_back(line);
  }

  std::string Text() const {
    std::string out;
    // A line the save adds starts a line of its own, also after a last line that has no line end: glued to
    // it, it would change that line's key or value.
    auto add = [&](const std::string& line) {
      if (!out.empty() && out.back() != '\n') out += FNewline;
      out += line + FNewline;
    };
    for (const TLine& line : FLines) {
      if (!line.Gone) out += line.Text;
      for (const std::string& added : line.After) add(added);
    }
    for (const TSection& s : FAppended) {
      add("[" + s.Name + "]");
      for (const std::string& added : s.Added) add(added);
    }
    return out;
  }

 private:
  struct TLine {
    std::string Text;  // with its line end
    bool Gone;
    std::vector<std::string> After;  // new lines after it, without line ends
  };
  struct TSection {
    std::string Name;
    size_t Header, Last;  // its header's line, its last key's line (the header's when it has none)
    std::vector<std::pair<std::string, size_t>> Keys;  // name and line
    std::vector<std::string> Added;  // the lines of a section new at the file's end
  };

  [[noreturn]] void Refuse(const std::string& what) const {
    throw EProjectFileError("cannot save " + FFileName + ": " + what);
  }
  // What the format cannot hold is refused before anything is written.
  void Checked(const std::string& section) const {
    if (section == "Project" || section == "Documents" || section == "Flow")
      Refuse("option section [" + section + "] has a reserved name");
    if (section.find_first_of("\r\n") != std::string::npos) Refuse("option section name with a line break");
  }
  std::string KeyLine(const std::string& section, const std::string& key, const std::string& value) const {
    if (section != "Project") Checked(section);
    if (key.find('=') != std::string::npos) Refuse("key \"" + key + "\" in [" + section + "] holds \"=\"");
    std::string escaped = EscapeProjectText(key);
    if (!escaped.empty() && escaped[0] == '[') Refuse("key \"" + key + "\" in [" + section + "] begins with \"[\"");
    return escaped + "=" + EscapeProjectText(value);
  }
  TSection* Find(const std::string& name) {
    for (TSection& s : FSections)
      if (s.Name == name) return &s;
    for (TSection& s : FAppended)
      if (s.Name == name) return &s;
    return nullptr;
  }
  void Replace(size_t at, const std::string& line) {
    std::string& text = FLines[at].Text;
    const size_t end = text.ends_with("\r\n") ? 2 : text.ends_with("\n") ? 1 : 0;
    text = line + text.substr(text.size() - end);
  }
  void Add(TSection& s, const std::string& line) {
    if (s.Header == kNew)
      s.Added.push_back(line);
    else
      FLines[s.Last].After.push_back(line);
  }
  // A section at the end of the file.
  TSection& Append(const std::string& section) {
    FAppended.push_back({section, kNew, kNew, {}, {}});
    return FAppended.back();
  }

  static constexpr size_t kNew = static_cast<size_t>(-1);
  std::string FFileName, FNewline;
  std::vector<TLine> FLines;
  std::vector<TSection> FSections;
  std::deque<TSection> FAppended;  // sections new at the file's end, in order; kept in place as more come
};

}  // namespace

bool SaveProjectChanges(const TProjectFile& Since, const TProjectFile& Now, const TProjectFile& Opened,
                        const std::string& FileName) {
  std::vector<TKeyChange> changes = KeyChanges(Since.Options, Now.Options);
  std::vector<std::string> madeSections, goneSections;
  for (const auto& section : Now.Options.Sections())
    if (!Since.Options.Find(section.Name)) madeSections.push_back(section.Name);
  for (const auto& section : Since.Options.Sections())
    if (!Now.Options.Find(section.Name)) goneSections.push_back(section.Name);
  // The project's own keys, as a table: what each is called and where it lives.
  struct TField {
    const char* Name;
    std::string TProjectFile::*Member;
  };
  static const TField fields[] = {{"ProductDir", &TProjectFile::ProductDir},
                                  {"Variables", &TProjectFile::Variables},
                                  {"OutputPath", &TProjectFile::OutputPath}};
  std::vector<const TField*> changedFields;
  for (const auto& field : fields)
    if (Since.*field.Member != Now.*field.Member) changedFields.push_back(&field);
  const bool documentsChanged = Since.Documents != Now.Documents;
  if (changes.empty() && madeSections.empty() && goneSections.empty() && changedFields.empty() && !documentsChanged)
    return false;

  // The changes go over the file as it is now; something else in its place (a folder, a FIFO) is not
  // saved over.
  std::string text;
  try {
    if (!classlib::ReadFileIfRegular(FileName, text))
      throw EProjectFileError("cannot save " + FileName + ": " + std::strerror(errno));
  } catch (const classlib::EFOpenError&) {
    throw EProjectFileError("cannot save " + FileName + ": it is now " + NonFileKind(FileName) +
                            ", not a regular file");
  }
  const TProjectFile disk = ParseProjectFile(text, FileName);
  WholeFolderLists(Since, Now, disk, changes);
  std::vector<std::string> collisions;
  for (const auto& change : changes) {
    const auto opened = KeyValue(Opened.Options, change.Section, change.Name);
    const auto now = KeyValue(disk.Options, change.Section, change.Name);
    if (now != opened && now != change.Value) collisions.push_back("[" + change.Section + "] " + change.Name);
  }
  for (const TField* field : changedFields)
    if (disk.*field->Member != Opened.*field->Member && disk.*field->Member != Now.*field->Member)
      collisions.push_back(std::string("[Project] ") + field->Name);
  if (documentsChanged && disk.Documents != Opened.Documents && disk.Documents != Now.Documents)
    collisions.push_back("[Documents]");
  for (const auto& name : goneSections) {
    const TOptionSection* left = disk.Options.Find(name);
    // Its keys were changes of their own, removed above when they were the window's.
    if (left && std::any_of(left->Keys.begin(), left->Keys.end(), [&](const TOptionKey& key) {
          return std::none_of(changes.begin(), changes.end(), [&](const TKeyChange& c) {
            return c.Section == name && c.Name == key.Name && !c.Value;
          });
        }))
      collisions.push_back("[" + name + "]");
  }
  if (!collisions.empty()) {
    std::string list;
    for (const auto& c : collisions) list += (list.empty() ? "" : ", ") + c;
    throw EProjectFileError("cannot save " + FileName + ": it changed on disk meanwhile (" + list +
                            "); the file was kept as it is");
  }

  TTextPatch patch(text, FileName);
  for (const auto& change : changes) {
    const auto standing = KeyValue(disk.Options, change.Section, change.Name);
    if (standing == change.Value) continue;  // the disk has it so: its line stays as written
    if (change.Value)
      patch.Set(change.Section, change.Name, *change.Value);
    else
      patch.Delete(change.Section, change.Name);
  }
  for (const auto& name : madeSections) patch.Make(name);
  for (const auto& name : goneSections) patch.Erase(name);
  for (const TField* field : changedFields)
    if (disk.*field->Member != Now.*field->Member) patch.Set("Project", field->Name, Now.*field->Member);
  if (documentsChanged && disk.Documents != Now.Documents) patch.SetDocuments(Now.Documents);
  SaveProjectText(patch.Text(), FileName);
  return true;
}

namespace {

// A path that folding leaves as it is: "/" between its parts only, no "." or ".." part, no "/" at its end.
bool IsFolded(std::string_view path) {
  if (path.empty() || path.back() == '/') return false;
  // One pass: the length of the part so far and how many of its characters are dots.
  size_t part = 0, dots = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\') return false;
    if (c == '/') {
      // "." or "..", or an empty part other than the one before a leading "/"
      if ((part > 0 && dots == part && part <= 2) || (part == 0 && i > 0)) return false;
      part = dots = 0;
      continue;
    }
    ++part;
    dots += c == '.';
  }
  return !(dots == part && part <= 2);
}

}  // namespace

namespace {

std::string ResolveInProject(const std::string& ProjectFileName, bool FoldedProject, const std::string& Path) {
  if (Path.empty()) return {};
  // A project names thousands of sources, most of them plainly below its folder: joined as they are.
  if (FoldedProject && Path[0] != '/' && IsFolded(Path)) {
    size_t slash = ProjectFileName.rfind('/');
    return ProjectFileName.substr(0, slash) + "/" + Path;
  }
  namespace fs = std::filesystem;
  std::string path = Path;
  for (char& c : path)
    if (c == '\\') c = '/';
  fs::path p(path);
  if (p.is_relative()) p = fs::absolute(fs::path(ProjectFileName)).parent_path() / p;
  std::string result = p.lexically_normal().string();
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

bool IsFoldedProject(const std::string& ProjectFileName) {
  return !ProjectFileName.empty() && ProjectFileName[0] == '/' && IsFolded(ProjectFileName);
}

}  // namespace

std::string ResolveProjectPath(const std::string& ProjectFileName, const std::string& Path) {
  return ResolveInProject(ProjectFileName, IsFoldedProject(ProjectFileName), Path);
}

std::vector<std::string> ResolveProjectPaths(const std::string& ProjectFileName, const std::vector<std::string>& Paths) {
  // The project's own name looked at once for all of them.
  const bool folded = IsFoldedProject(ProjectFileName);
  const std::string_view folder(ProjectFileName.data(), folded ? ProjectFileName.rfind('/') + 1 : 0);
  std::vector<std::string> resolved;
  resolved.reserve(Paths.size());
  for (const std::string& path : Paths) {
    // most of them plainly below the project's folder: joined as they are
    if (folded && !path.empty() && path[0] != '/' && IsFolded(path)) {
      std::string& joined = resolved.emplace_back();
      joined.reserve(folder.size() + path.size());
      joined.append(folder).append(path);
    } else {
      resolved.push_back(ResolveInProject(ProjectFileName, folded, path));
    }
  }
  return resolved;
}

}  // namespace host
