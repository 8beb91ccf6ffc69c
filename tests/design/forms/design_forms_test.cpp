// The forms library's start-up: pages draw into pictures and the shared image list exists until shut-down.

#include "design/forms/design_forms.h"

#include <gtest/gtest.h>

#include "design/forms/output_dialogs.h"
#include "rtl/forms/image_list_form.h"

namespace {

TEST(DesignFormsStartUp, MakesThePicturesAndTheImageListUntilShutDown) {
  rtl::FreeImageListForm();
  design_forms::Initialize();
  ASSERT_NE(rtl::ImageListForm(), nullptr);
  {
    design::TPageRenderer renderer(nullptr, "", design::TPrintBlocks{}, nullptr);
    design::TGeneratedPage page(&renderer);
    EXPECT_NE(dynamic_cast<design_forms::TPictureMetafile*>(page.Metafile()), nullptr);
  }
  design_forms::Finalize();
  EXPECT_EQ(rtl::ImageListForm(), nullptr);
  design::TPageRenderer renderer(nullptr, "", design::TPrintBlocks{}, nullptr);
  design::TGeneratedPage page(&renderer);
  EXPECT_EQ(page.Metafile(), nullptr);
}

}  // namespace
