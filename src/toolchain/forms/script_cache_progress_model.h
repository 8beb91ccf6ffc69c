#pragma once
// What the compiled-script cache's progress form shows while caches rebuild, apart from its widgets: the
// caption and label, the toolchain being cached, the bar's range and position, and whether it is on screen.
// A window follows it through OnChange. No Qt here.

#include <cstdint>
#include <functional>
#include <string>

#include "toolchain/script_cache.h"

namespace toolchain {

class TScriptCacheProgressModel : public TScriptCacheProgress {
 public:
  static constexpr const char* kCaption = "Building Embedded Compiler Cache";
  static constexpr const char* kCachingLabel = "Caching";
  static constexpr int32_t kMin = 0;
  static constexpr int32_t kMax = 100;

  bool Visible() const { return FVisible; }
  // The toolchain being cached (Text_Caching); empty until the first one.
  const std::string& Caching() const { return FCaching; }
  // Progress_Total's position, kMin to kMax.
  int32_t Position() const { return FPosition; }

  void Show() override;
  void SetCaching(const std::string& caption) override;
  void SetPosition(int32_t percent) override;
  void Hide() override;

  // Called after every change.
  std::function<void(const TScriptCacheProgressModel&)> OnChange;

 private:
  void Changed();
  bool FVisible = false;
  std::string FCaching;
  int32_t FPosition = kMin;
};

}  // namespace toolchain
