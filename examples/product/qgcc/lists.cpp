/*
 * Converts dependency lists between make's text and plain file names. Reading splits the text into
 * raw words with their escapes still in place, and only a finished word is unescaped, so an
 * escaped blank cannot be mistaken for a separator. Writing escapes each name on its own before
 * joining them. The two directions must stay exact inverses for blanks, "#" and "$".
 */
#include "lists.h"

namespace qgcc {

namespace {

// A name as the file system knows it: its escapes undone.
std::string Unescaped(const std::string& word) {
  std::string name;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '\\') {
      size_t j = i;
      while (j < word.size() && word[j] == '\\') ++j;
      const bool blank = j < word.size() && (word[j] == ' ' || word[j] == '\t');
      const bool hash = j < word.size() && word[j] == '#';
      // Before a blank, 2n+1 backslashes stand for n and the escape, so three give one; before "#"
      // only the last is dropped; elsewhere all are literal.
      name.append(blank ? (j - i) / 2 : hash ? j - i - 1 : j - i, '\\');
      i = j - 1;
    } else if (word[i] == '$' && i + 1 < word.size() && word[i + 1] == '$') {
      name += '$';
      ++i;
    } else {
      name += word[i];
    }
  }
  return name;
}

}  // namespace

bool ReadList(const std::string& text, TList& list, std::string& why) {
  list = {};
  size_t line = 1;
  bool first = true;       // in the first rule
  bool afterColon = false;  // in the prerequisites of the line's rule
  std::string word;
  auto end = [&] {
    if (word.empty()) return;
    if (!afterColon && (word == ":" || word.back() == ':')) {
      if (word != ":") word.pop_back();
      // Targets of later rules are dropped, so the bare "x.h:" rules of -MP add nothing to either
      // list.
      if (first && !word.empty()) list.Targets.push_back(Unescaped(word));
      afterColon = true;
    } else if (afterColon) {
      list.Files.push_back(Unescaped(word));
    } else if (first) {
      list.Targets.push_back(Unescaped(word));
    }
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') {
      why = "a NUL byte (line " + std::to_string(line) + ")";
      list = {};
      return false;
    }
    if (c == '\\') {
      size_t j = i;
      while (j < text.size() && text[j] == '\\') ++j;
      // The end of the text counts as a newline, so a lone final backslash is not taken into a
      // name.
      const char next = j < text.size() ? text[j] : '\n';
      if (j - i == 1 && (next == '\n' || (next == '\r' && j + 1 < text.size() && text[j + 1] == '\n'))) {
        end();  // the line goes on
        i = next == '\r' ? j + 1 : j;
        ++line;
        continue;
      }
      word.append(text, i, j - i);
      // After an even run the blank stays a separator and ends the word.
      if ((j - i) % 2 == 1 && (next == ' ' || next == '\t')) word += text[j++];  // a blank of the name
      i = j - 1;
    } else if (c == '\n') {
      end();
      // A line without a colon does not use up the first rule.
      if (afterColon) first = false;
      afterColon = false;
      ++line;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      end();
    } else {
      word += c;
    }
  }
  // The last line may lack its newline.
  end();
  return true;
}

std::string MakeForm(const std::string& name) {
  std::string word;
  size_t backslashes = 0;
  for (char c : name) {
    // Doubles the run already written and adds the escape: one backslash and a blank become three
    // and the blank.
    if (c == ' ' || c == '\t') word.append(backslashes + 1, '\\');
    if (c == '#') word += '\\';
    if (c == '$') word += '$';
    backslashes = c == '\\' ? backslashes + 1 : 0;
    word += c;
  }
  return word;
}

std::string ListText(const std::vector<std::string>& targets, const std::vector<std::string>& files, bool phony) {
  std::string text;
  for (const std::string& t : targets) text += (text.empty() ? "" : " ") + MakeForm(t);
  text += ":";
  for (const std::string& f : files) text += " \\\n " + MakeForm(f);
  text += "\n";
  // gcc leaves the first, the source, out of -MP's targets.
  if (phony)
    for (size_t i = 1; i < files.size(); ++i) text += "\n" + MakeForm(files[i]) + ":\n";
  return text;
}

}  // namespace qgcc
