#pragma once
// The progress form of the compiled-script cache: "Building Embedded Compiler Cache", with an image, the
// label "Caching", the toolchain being cached (Text_Caching) and the bar Progress_Total (0 to 100). It shows
// a TScriptCacheProgressModel; the cache reaches it through SetScriptCacheProgressFactory.

#include <memory>
#include <string>

#include "controls/server_dialog.h"
#include "toolchain/forms/script_cache_progress_model.h"

class QLabel;

namespace controls {
class TXPProgressBar;
}

namespace toolchain {

class TScriptCacheProgressForm : public controls::TServerDialog {
  Q_OBJECT
 public:
  explicit TScriptCacheProgressForm(QWidget* parent = nullptr);

  // The builder's form, as translations and stored settings name it.
  std::string FormClassName() const override { return "TQKScriptCacheBuilder"; }
  // Shows the model's state now: the window appears or goes, and is painted before the caller goes on with
  // its work (a rebuild keeps the event loop waiting).
  void Present(const TScriptCacheProgressModel& model);

  QLabel* Image;
  QLabel* Label_Caching;
  QLabel* Text_Caching;
  controls::TXPProgressBar* Progress_Total;
};

// The progress of one rebuild in a TScriptCacheProgressForm, made when it is first shown; nothing where no
// window can be shown (no widget application, or not on its thread), and the cache then reports through the
// host's progress display.
std::unique_ptr<TScriptCacheProgress> MakeScriptCacheProgressForm();
// Installs MakeScriptCacheProgressForm as the cache's progress factory (at module start-up).
void InstallScriptCacheProgressForm();
// Gives rebuilds back to the host's progress display (at module shut-down).
void RemoveScriptCacheProgressForm();

}  // namespace toolchain
