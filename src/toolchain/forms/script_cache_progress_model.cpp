/*
 * Each update writes its field first and then calls OnChange with the model itself, so a listener
 * reads the new state.
 */
#include "toolchain/forms/script_cache_progress_model.h"

#include <algorithm>

namespace toolchain {

void TScriptCacheProgressModel::Show() {
  FVisible = true;
  Changed();
}

void TScriptCacheProgressModel::SetCaching(const std::string& caption) {
  FCaching = caption;
  Changed();
}

void TScriptCacheProgressModel::SetPosition(int32_t percent) {
  // 120 is held as 100, and -5 as 0.
  FPosition = std::clamp(percent, kMin, kMax);
  Changed();
}

void TScriptCacheProgressModel::Hide() {
  FVisible = false;
  Changed();
}

void TScriptCacheProgressModel::Changed() {
  if (OnChange) OnChange(*this);
}

}  // namespace toolchain
