/*
 * Sets up page drawing and the shared image list only when a QGuiApplication exists; Finalize
 * undoes both without that test.
 */
#include "design/forms/design_forms.h"

#include <QGuiApplication>

#include "design/forms/output_dialogs.h"
#include "rtl/forms/image_list_form.h"

namespace design_forms {

void Initialize() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  InstallPictureMetafiles();
  rtl::CreateImageListForm();
}

void Finalize() {
  design::SetPageMetafileFactory(nullptr);
  rtl::FreeImageListForm();
}

}  // namespace design_forms
