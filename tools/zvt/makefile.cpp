/*
 * Turns makefile text into the graph. Read loads a file whole, and Parse goes through it once,
 * line by line, sorting lines into commands, variables and rules; ScanLine finds the character
 * that tells the last two apart. ParseRule expands both sides of a rule and links the nodes,
 * leaving its targets in FCurrentTargets for AddCommand to attach the commands that follow.
 * Command texts are views into the buffers kept in FTexts and node names are views into the blocks
 * Store fills, so neither may be freed or moved while the graph is used. A syntax error leaves as
 * EZvtError, with what was read before it still in the graph.
 */
#include "makefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "command_log.h"
#include "noop_record.h"

namespace zvt {

namespace {

// Other makes' assignments (:=, +=, ?=, !=) would otherwise read as a rule or a variable with an odd name.
constexpr const char* kOnlyPlainAssignment = "Variables are defined as NAME = value only";

// The characters ScanLine stops at; a rule line is mostly names, passed over by one look-up each.
struct TScannedChars {
  bool In[256] = {};
  constexpr TScannedChars() { In['"'] = In['$'] = In['#'] = In['='] = In[':'] = true; }
  // The unsigned parameter keeps bytes from 0x80 up from becoming negative indexes where char is
  // signed.
  bool operator[](unsigned char c) const { return In[c]; }
};
constexpr TScannedChars kScanned;

// Finds the character that makes a line a variable ("=") or a rule (":"): the first of them outside double
// quotes and outside references. end receives where a comment begins (a "#" at the start of a word outside
// quotes), or the line's length.
void ScanLine(std::string_view line, size_t& separator, size_t& end) {
  // For "$(OUT).o: a.c # x" the reference is jumped over, separator becomes 8 and end 14.
  separator = std::string_view::npos;
  end = line.size();
  bool quoted = false;
  const size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    while (i < n && !kScanned[static_cast<unsigned char>(line[i])]) ++i;
    if (i == n) return;
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '$' && i + 1 < line.size()) {
      // Both dollars are passed together, so that the second one in "$$(" does not open a
      // reference.
      if (line[i + 1] == '$') {
        ++i;
      } else if (line[i + 1] == '(') {
        size_t close = FindClosingParen(line, i + 1);
        if (close == std::string_view::npos) return;  // reported when the text is checked
        i = close;
      }
    } else if (c == '#' && (i == 0 || IsBlank(line[i - 1]))) {
      end = i;
      return;
    } else if ((c == '=' || c == ':') && separator == std::string_view::npos) {
      // Only the first one counts: in "A = b:c" the colon is part of the value.
      separator = i;
    }
  }
}

}  // namespace

void TMakefile::Read(const std::string& path) {
  // Registered before the file is opened, since Parse puts this index into the place of each
  // message.
  uint32_t fileIndex = FOutput.AddFileName(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    throw EZvtError(words::MakefileRead, "Cannot read makefile " + Quoted(path) + ": " + std::strerror(err));
  }
  size_t size = static_cast<size_t>(st.st_size);
  auto text = std::make_unique_for_overwrite<char[]>(size + 1);
  text[size] = '\0';
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, text.get() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 here means the file became shorter after fstat; it is reported as EIO, as errno
    // says nothing then.
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      throw EZvtError(words::MakefileRead, "Cannot read makefile " + Quoted(path) + ": " + std::strerror(err));
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // Must come before Parse, which takes the buffer away.
  NoteTextRead(path, std::string_view(text.get(), size));
  Parse(fileIndex, std::move(text), size);
}

void TMakefile::Parse(uint32_t fileIndex, std::unique_ptr<char[]> owned, size_t size) {
  const char* text = owned.get();
  // Moving the pointer leaves the characters where they are, so text stays valid, also when FTexts
  // grows.
  FTexts.push_back(std::move(owned));
  // A guess at the graph's size from the text's, so that growing it does not move it many times over.
  Nodes.reserve(Nodes.size() + size / 32 + 16);
  Rules.reserve(Rules.size() + size / 64 + 16);
  Commands.reserve(Commands.size() + size / 64 + 16);
  FIndex.reserve(FIndex.size() + size / 32 + 16);
  FInRule = false;
  FCurrentRule = kNone;
  FCurrentTargets.clear();

  size_t pos = 0;
  uint32_t lineNo = 0;
  while (pos < size) {
    const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', size - pos));
    size_t lineEnd = nl ? static_cast<size_t>(nl - text) : size;
    std::string_view line(text + pos, lineEnd - pos);
    // After a last line without a line break this is size + 1, which ends the loop just as well.
    pos = lineEnd + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    TLocation where{fileIndex, lineNo};

    // Indentation alone decides: an indented "A = b" is a command too. Blank lines and comments
    // leave FInRule as it is, so a rule's commands may go on after them.
    if (IsBlank(line[0])) {
      std::string_view command = TrimBlanks(line);
      if (command.empty() || command[0] == '#') continue;
      if (!FInRule) throw EZvtError(words::Syntax, "Command line outside a rule", where);
      if (!ReferencesClosed(command)) throw EZvtError(words::Syntax, "Unterminated variable reference", where);
      AddCommand(command, where);
      continue;
    }
    if (line[0] == '#') continue;

    size_t separator, end;
    ScanLine(line, separator, end);
    std::string_view content = line.substr(0, end);
    if (!ReferencesClosed(content)) throw EZvtError(words::Syntax, "Unterminated variable reference", where);
    if (TrimBlanks(content).empty()) continue;
    if (separator == std::string_view::npos || separator >= end)
      throw EZvtError(words::Syntax, "Expected a rule (targets : prerequisites) or a variable (NAME = value)",
                      where);
    if (content[separator] == '=') {
      std::string_view name = TrimBlanks(content.substr(0, separator));
      if (name.empty()) throw EZvtError(words::Syntax, "Variable without a name", where);
      // In "A += b" the separator is the "=", which leaves "A +" as the name.
      if (std::string_view("+?!").find(name.back()) != std::string_view::npos)
        throw EZvtError(words::Syntax, kOnlyPlainAssignment, where);
      if (name.find_first_of("$()\"") != std::string_view::npos)
        throw EZvtError(words::Syntax, "Invalid variable name " + Quoted(name), where);
      Variables.Define(name, TrimBlanks(content.substr(separator + 1)));
      // An indented line after a definition is therefore an error, not a further command of the
      // rule above it.
      FInRule = false;
    } else {
      // In "A := b" the colon comes first and is the separator, so this form is caught here and
      // not with "+=".
      if (separator + 1 < end && content[separator + 1] == '=')
        throw EZvtError(words::Syntax, kOnlyPlainAssignment, where);
      ParseRule(content.substr(0, separator), content.substr(separator + 1), where);
    }
  }
  FInRule = false;
}

void TMakefile::ParseRule(std::string_view targets, std::string_view prerequisites, TLocation where) {
  TExpansion how;
  how.Where = where;
  FCurrentTargets.clear();
  FExpanded.clear();
  Variables.Expand(targets, FExpanded, how);
  SplitNames(FExpanded, FScratch, [&](std::string_view name) {
    if (!name.empty()) FCurrentTargets.push_back(Intern(name));
  });
  // Reached, for instance, when the targets are references that expand to nothing.
  if (FCurrentTargets.empty()) throw EZvtError(words::Syntax, "Rule without a target", where);
  for (uint32_t t : FCurrentTargets) {
    TNode& node = Nodes[t];
    if (!node.HasRule()) node.RuleWhere = where;
  }
  // Set once, so with several makefiles it is the first target of the first rule in any of them.
  if (DefaultTarget == kNone) DefaultTarget = FCurrentTargets.front();

  FExpanded.clear();
  Variables.Expand(prerequisites, FExpanded, how);
  SplitNames(FExpanded, FScratch, [&](std::string_view name) {
    if (name.empty()) return;
    // Intern may grow Nodes and move its elements, so the reference to a target's edges is taken
    // only after it.
    uint32_t p = Intern(name);
    for (uint32_t t : FCurrentTargets) {
      std::vector<TEdge>& edges = Nodes[t].Prerequisites;
      // A source with its few headers in one piece of room, not three.
      if (edges.empty()) edges.reserve(4);
      edges.push_back(TEdge{p, where});
    }
  });
  FInRule = true;
  // The TRule is made only by the first command. A rule that just adds prerequisites thus leaves
  // the targets' earlier commands in force.
  FCurrentRule = kNone;
  FCurrentRuleWhere = where;
}

void TMakefile::AddCommand(std::string_view text, TLocation where) {
  if (FCurrentRule == kNone) {
    FCurrentRule = static_cast<uint32_t>(Rules.size());
    TRule rule;
    // The rule's commands lie side by side from here on, because the next rule line resets
    // FCurrentRule; a first index and a count are enough.
    rule.FirstCommand = static_cast<uint32_t>(Commands.size());
    rule.Where = FCurrentRuleWhere;
    Rules.push_back(rule);
    for (uint32_t t : FCurrentTargets) {
      TNode& node = Nodes[t];
      if (node.Rule != kNone) {
        const TRule& old = Rules[node.Rule];
        FOutput.Diagnostic(words::CommandsReplaced,
                           where,
                           "Commands for " + Quoted(node.Name) + " replace those of the rule in line " +
                               std::to_string(old.Where.Line));
      }
      // The later rule wins; the replaced one stays in Rules, so indexes already given out remain
      // right.
      node.Rule = FCurrentRule;
    }
  }
  Commands.push_back(TCommand{text, where, IsStageLine(text)});
  ++Rules[FCurrentRule].CommandCount;
}

std::string_view TMakefile::Store(std::string_view text) {
  // Blocks are never enlarged, as that would move names already handed out; the rest of a full one
  // is given up. With 65530 of 65536 bytes used, a name of 10 bytes opens a new block. The first
  // call does too, both sizes being 0, and a name above 64 KiB gets a block of its own size.
  if (FNameBlockUsed + text.size() > FNameBlockSize) {
    FNameBlockSize = std::max<size_t>(64 * 1024, text.size());
    FNameBlocks.push_back(std::make_unique_for_overwrite<char[]>(FNameBlockSize));
    FNameBlockUsed = 0;
  }
  char* p = FNameBlocks.back().get() + FNameBlockUsed;
  std::memcpy(p, text.data(), text.size());
  FNameBlockUsed += text.size();
  return std::string_view(p, text.size());
}

uint32_t TMakefile::Intern(std::string_view name) {
  name = NormalizeName(name, FName);
  auto it = FIndex.find(name);
  if (it != FIndex.end()) return it->second;
  uint32_t index = static_cast<uint32_t>(Nodes.size());
  std::string_view stored = Store(name);
  Nodes.emplace_back();
  Nodes.back().Name = stored;
  // The key must be the stored copy: name may point into FName or the caller's text, which the
  // next name overwrites.
  FIndex.emplace(stored, index);
  return index;
}

uint32_t TMakefile::Find(std::string_view name) const {
  // A scratch string of its own, since a const method cannot write to FName.
  std::string scratch;
  auto it = FIndex.find(NormalizeName(name, scratch));
  return it == FIndex.end() ? kNone : it->second;
}

}  // namespace zvt
