#include "app/StoreNotice.h"

#include "platform/Preferences.h"

namespace app {

std::vector<std::string> StoreNotice::Fresh(const engine::Preferences& prefs) {
  const auto& all = prefs.Problems();
  if (told_ >= all.size()) return {};
  std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(told_), all.end());
  told_ = all.size();
  shown_ = "Progress: " + out.back();
  return out;
}

std::string StoreNotice::NothingSavedLine(const engine::Preferences& prefs) {
  if (!prefs.NothingSaved()) return {};
  return "nothing of this run could be saved to " + prefs.FilePath().string();
}

}  // namespace app
