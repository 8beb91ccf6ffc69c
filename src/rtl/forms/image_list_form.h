#pragma once
// The module-wide image list: one list of 16 x 16 images that the dialogs share. Its images are drawn in
// code: the version-control states (the indexes of cVersionControlStatuses) and the message panel's error
// levels (cErrorLevelImageIndex); the other cells are empty. Made once by CreateImageListForm, freed by
// FreeImageListForm, and at unload when still there.

#include <QImage>
#include <memory>
#include <vector>

namespace rtl {

class TImageListForm {
 public:
  TImageListForm();

  // Main_ImageList: 16 x 16 cells, transparent where nothing is drawn.
  int Count() const { return static_cast<int>(FImages.size()); }
  int Width() const { return 16; }
  int Height() const { return 16; }
  // The cell at the index; a null image outside the list.
  QImage Image(int index) const;

 private:
  std::vector<QImage> FImages;
};

// The instance, or nullptr when none is made.
TImageListForm* ImageListForm();
// Makes the instance when there is none.
void CreateImageListForm();
void FreeImageListForm();

}  // namespace rtl
