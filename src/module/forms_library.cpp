// libquillmark_forms.so: the module's forms and the control library, on Qt Widgets. The module loads it
// where the host runs a window-system application; starting it fills the libraries' form hooks in, in the
// order the forms need (the control library before the forms that stand on it), and stopping empties them
// in reverse. Nothing raised inside gets out.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "controls/controls.h"
#include "controls/message_box.h"
#include "design/forms/design_forms.h"
#include "fpga/forms/fpga_options_form.h"
#include "manager/forms/option_page_form.h"
#include "module/forms_loader.h"
#include "module/startup.h"
#include "rtl/forms/acrobat_reader_warning.h"
#include "rtl/forms/desktop_services.h"
#include "rtl/forms/image_list_form.h"
#include "toolchain/forms/script_cache_progress_form.h"
#include "toolchain/forms/script_dialog_forms.h"

namespace {

const module::TLibrary kParts[] = {
    {rtl::InstallAcrobatReaderWarning, rtl::RemoveAcrobatReaderWarning},
    {[] {}, rtl::FreeImageListForm},  // the shared image list is made on demand and goes with the forms
    {controls::Initialize, controls::Finalize},
    {fpga_forms::InstallFPGAOptionsDialog, fpga_forms::RemoveFPGAOptionsDialog},
    {design_forms::Initialize, design_forms::Finalize},  // page pictures and the image list
    {toolchain::InstallScriptCacheProgressForm, toolchain::RemoveScriptCacheProgressForm},
    {manager::InstallOptionPageForms, manager::RemoveOptionPageForms},
    {toolchain::InstallScriptDialogForms, toolchain::RemoveScriptDialogForms},
    {rtl::InstallDesktopServices, rtl::RemoveDesktopServices},
};
constexpr size_t kCount = sizeof kParts / sizeof kParts[0];

size_t gStarted = 0;

void StopFrom(size_t count) { module::StopLibraries(kParts, count); }

}  // namespace

extern "C" __attribute__((visibility("default"))) bool QuillmarkFormsStart(bool windowMessageBoxes, char* reason,
                                                                          unsigned long capacity) {
  static_assert(std::is_same_v<decltype(QuillmarkFormsStart), module::TFormsStart>);
  if (gStarted == kCount) return true;
  try {
    for (gStarted = 0; gStarted < kCount; ++gStarted) kParts[gStarted].Initialize();
    if (windowMessageBoxes) classlib::SetMessageBoxHook(controls::ShowMessageBox);
    return true;
  } catch (...) {
    const std::string message = classlib::CurrentExceptionMessage();
    if (reason && capacity > 0) {
      const size_t n = std::min<size_t>(message.size(), capacity - 1);
      std::memcpy(reason, message.data(), n);
      reason[n] = '\0';
    }
    StopFrom(gStarted);
    gStarted = 0;
    return false;
  }
}

extern "C" __attribute__((visibility("default"))) void QuillmarkFormsStop() {
  static_assert(std::is_same_v<decltype(QuillmarkFormsStop), module::TFormsStop>);
  StopFrom(gStarted);
  gStarted = 0;
}
