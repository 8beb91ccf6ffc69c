#pragma once
// Compiler directives in braces with conditional compilation (TModuleParser), and include files
// (TDCIncludeParser), on top of the DelphiScript tokenizer.

#include <memory>
#include <string>
#include <vector>

#include "script/custom_dc_parser.h"

namespace script {

class TModuleParser : public TCustomDCParser {
  QL_DECLARE_CLASS(TModuleParser)
 public:
  TModuleParser();

  int NextToken() override;
  // String literals are decoded: quotes and doubled quotes, "#" character codes.
  std::string TokenText() const override;
  virtual bool IsDefined(const std::string& name) const;
  virtual void IncludeFile(const std::string& name, bool include) {
    (void)name;
    (void)include;
  }

  classlib::TStringList& Defines() { return FDefines; }
  int32_t Level() const { return FLevel; }
  uint32_t SkipMask() const { return FSkipMask; }

  static constexpr int kMaxLevels = 32;

 protected:
  int BraceHandler() override;
  bool Skipping() const { return FLevel >= 0 && ((FSkipMask >> FLevel) & 1u) != 0; }

 private:
  void OpenLevel(const char* argStart, bool (*test)(const TModuleParser&, const std::string&));
  classlib::TStringList FDefines;
  std::string FDeferredError;  // a directive error, raised once the directive's own position is back
};

// Decodes a string literal's text: quotes toggle, a doubled quote inside quotes gives one quote, "#" outside
// quotes reads a character code (decimal or "$" hexadecimal, taken modulo 256).
std::string DecodeStringLiteral(std::string_view text);

class TDCIncludeParser;

// A snapshot of the include tokenizer; it records the include buffers opened and closed while it was on top.
class TDCIncludeTokenData : public TTokenData {
 public:
  // An include file's text (with its terminating NUL) and where it came from.
  struct TBuffer {
    std::string Text;
    int32_t File = 0;  // the parser's FileIndex for it
  };
  struct Change {
    std::shared_ptr<TBuffer> Buffer;
    bool Closed = false;
  };
  void Undo(TCustomDCParser& parser) override;
  std::vector<Change> Changes;
};

class TDCIncludeParser : public TModuleParser {
  QL_DECLARE_CLASS(TDCIncludeParser)
 public:
  TDCIncludeParser() = default;
  int NextToken() override;
  void IncludeFile(const std::string& name, bool include) override;
  virtual std::string MainFileName() const { return FMainFileName; }
  void SetMainFileName(const std::string& name) { FMainFileName = name; }
  virtual void FileNotFound(const std::string& name);
  std::vector<std::string>& SearchFolders() { return FSearchFolders; }
  size_t OpenIncludeCount() const { return FBuffers.size(); }
  // The file the scan position lies in: 0 the main file, else the include file FileName gives for it.
  int32_t FileIndex() const { return FBuffers.empty() ? 0 : FBuffers.back()->File; }
  // The file of a FileIndex: the main file's name for 0, else the include file's name as it was found.
  std::string FileName(int32_t index) const;

 protected:
  std::unique_ptr<TTokenData> SnapshotClass() const override { return std::make_unique<TDCIncludeTokenData>(); }

 private:
  friend class TDCIncludeTokenData;
  bool TryIncludeName(const std::string& candidate, bool include, std::string& found) const;
  void EndOfInclude();
  std::string FMainFileName;
  std::vector<std::string> FSearchFolders;
  std::vector<std::shared_ptr<TDCIncludeTokenData::TBuffer>> FBuffers;
  std::vector<std::string> FIncluded;  // the include files' names as found, FileIndex() - 1
  static constexpr size_t kMaxIncludeNesting = 32;
};

}  // namespace script
