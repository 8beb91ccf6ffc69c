/*
 * Keeps the list of files that have their own options and collects copies and deletions as marks
 * on its entries, leaving the project's options untouched until ApplyChanges. LoadFileList fills
 * the list from the option store; Copy and Paste, CopyToFiles and Delete then only set each
 * entry's Action and Source. Entries refer to each other by raw pointers into FileRefs, which owns
 * them, so ApplyChanges drops those references before it removes entries.
 */
#include "manager/files_with_options.h"

#include <algorithm>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "toolchain/load_save_options.h"
#include "toolchain/project.h"
#include "toolchain/tokenizer.h"

namespace manager {

TFilesWithOptions::TFilesWithOptions(toolchain::TProject* project) : Project(project) {}

// Relative names are resolved against the project file's folder, not the current directory.
std::string TFilesWithOptions::FullName(const std::string& relativeName) const {
  if (classlib::IsAbsolutePath(relativeName)) return relativeName;
  return classlib::ExpandFileName(classlib::ExtractFilePath(Project->GetProjectFileName()) + relativeName);
}

void TFilesWithOptions::LoadFileList() {
  if (!Project || !Project->OptionStore) return;
  // Read where the store writes it: under the current group's suffix.
  toolchain::TLoadSaveOptions& store = *Project->OptionStore;
  toolchain::TTokenizer items;
  items.Tokenize(store.ReadValue(store.SectionName("Options"), "FileList", ""));
  for (int i = 0; i < items.Count(); ++i) FileRefs.push_back(std::make_unique<TFileOptionRef>(items[i]));
}

// Entries marked for deletion are hidden at once although they stay in FileRefs. The pointers are
// borrowed, and those to deleted entries end with ApplyChanges.
std::vector<TFileOptionRef*> TFilesWithOptions::Shown() const {
  std::vector<TFileOptionRef*> shown;
  for (const auto& ref : FileRefs)
    if (ref->Action != TFileOptionRef::DeleteOptions) shown.push_back(ref.get());
  std::stable_sort(shown.begin(), shown.end(),
                   [](const TFileOptionRef* a, const TFileOptionRef* b) { return a->FileName < b->FileName; });
  return shown;
}

void TFilesWithOptions::Delete(TFileOptionRef* ref) {
  if (!ref) return;
  ref->Action = TFileOptionRef::DeleteOptions;
  Status = ref->FileName + " options deleted";
}

void TFilesWithOptions::Copy(TFileOptionRef* ref) {
  if (!ref) return;
  // Only the entry is remembered; its mark is read at each Paste, so one Copy can serve several
  // targets.
  CopySource = ref;
  Status = ref->FileName + " options copied";
}

void TFilesWithOptions::Paste(TFileOptionRef* target) {
  if (!CopySource || !target || target == CopySource) return;
  MarkCopy(CopySource, target);
  Status = CopySource->FileName + " options copied into " + target->FileName;
}

void TFilesWithOptions::CopyToFiles(TFileOptionRef* from, const std::vector<std::string>& destinations) {
  if (!from) return;
  for (const std::string& name : destinations) {
    auto found = std::find_if(FileRefs.begin(), FileRefs.end(),
                              [&](const auto& ref) { return classlib::SameText(ref->FileName, name); });
    TFileOptionRef* to = nullptr;
    if (found != FileRefs.end()) {
      to = found->get();
    } else {
      // A destination not yet listed gets an entry of its own, since the mark needs one to sit on.
      FileRefs.push_back(std::make_unique<TFileOptionRef>(name));
      to = FileRefs.back().get();
    }
    MarkCopy(from, to);
  }
  Status.clear();
}

void TFilesWithOptions::MarkCopy(TFileOptionRef* from, TFileOptionRef* to) {
  if (!from || !to || from == to) return;
  // A chain of copies copies from its first source.
  TFileOptionRef* source = from->Action == TFileOptionRef::CopyFromSource ? from->Source : from;
  if (source == to) {
    // Copied back into its own source: the file keeps its options (a section copied onto itself would be
    // cleared first and lost).
    to->Source = nullptr;
    to->Action = TFileOptionRef::NoAction;
    return;
  }
  to->Source = source;
  // This replaces a deletion mark too, so pasting into a deleted file brings it back into the
  // list.
  to->Action = TFileOptionRef::CopyFromSource;
}

void TFilesWithOptions::ApplyChanges() {
  // Copies run before deletions so that a file marked for deletion can still be the source of a
  // copy.
  for (const auto& ref : FileRefs)
    if (ref->Action == TFileOptionRef::CopyFromSource && ref->Source)
      Project->CopyFileOptions(FullName(ref->Source->FileName), FullName(ref->FileName));
  for (const auto& ref : FileRefs)
    if (ref->Action == TFileOptionRef::DeleteOptions) Project->DeleteFileOptions(FullName(ref->FileName));
  for (const auto& ref : FileRefs)
    if (ref->Action == TFileOptionRef::CopyFromSource) {
      ref->Action = TFileOptionRef::NoAction;
      ref->Source = nullptr;
    }
  // Must come before the erase, which frees the entry and would leave CopySource dangling for the
  // next Paste.
  if (CopySource && CopySource->Action == TFileOptionRef::DeleteOptions) CopySource = nullptr;
  std::erase_if(FileRefs, [](const auto& ref) { return ref->Action == TFileOptionRef::DeleteOptions; });
}

}  // namespace manager
