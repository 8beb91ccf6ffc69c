#pragma once
// The logic of the files-with-options view: the files that have options of their own, and the deletes and
// copies the user records on them. Nothing reaches the project's option storage before ApplyChanges.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace toolchain {
class TProject;
}

namespace manager {

struct TFileOptionRef {
  enum : uint8_t { NoAction = 0, CopyFromSource = 1, DeleteOptions = 2 };
  explicit TFileOptionRef(std::string fileName) : FileName(std::move(fileName)) {}
  std::string FileName;              // relative to the project, as the storage's file list keeps it
  TFileOptionRef* Source = nullptr;  // where the options are copied from
  uint8_t Action = NoAction;
};

class TFilesWithOptions {
 public:
  explicit TFilesWithOptions(toolchain::TProject* project);

  toolchain::TProject* Project;
  TFileOptionRef* CopySource = nullptr;
  std::vector<std::unique_ptr<TFileOptionRef>> FileRefs;
  std::string Status;

  void LoadFileList();
  // The refs the tree shows, by file name ascending (deleted ones left out).
  std::vector<TFileOptionRef*> Shown() const;
  void Delete(TFileOptionRef* ref);
  void Copy(TFileOptionRef* ref);
  void Paste(TFileOptionRef* target);
  // After the copy dialog's OK: every destination (an existing ref, names compared with case ignored, or a
  // new one) copies from `from`.
  void CopyToFiles(TFileOptionRef* from, const std::vector<std::string>& destinations);
  void MarkCopy(TFileOptionRef* from, TFileOptionRef* to);
  // Copies first, then deletes, each in list order. Afterwards applied copies have no action and deleted
  // refs are gone, so that applying again repeats nothing.
  void ApplyChanges();

 private:
  std::string FullName(const std::string& relativeName) const;
};

}  // namespace manager
