/*
 * Turns the store's growing list of problems into news for the player, using a count of those
 * already told, and words the closing line about unsaved changes.
 */
#include "app/StoreNotice.h"

#include "platform/Preferences.h"

namespace app {

std::vector<std::string> StoreNotice::Fresh(const engine::Preferences& prefs) {
  const auto& all = prefs.Problems();
  if (told_ >= all.size()) return {};
  // With 2 told and 5 in the list, the last 3 are returned and the count becomes 5. Only the
  // newest of them sets the detail and the short notice.
  std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(told_), all.end());
  told_ = all.size();
  detail_ = out.back();
  // The notice is chosen by searching the store's wording, so rewording a message there needs a
  // change here. The first match wins.
  if (detail_.find("another game is using this store") != std::string::npos)
    shown_ = "Another game is using this progress: nothing will be saved";
  else if (detail_.find("not 32-bit integers") != std::string::npos || detail_.find("not a 32-bit integer") != std::string::npos)
    shown_ = "A saved setting was damaged: kept aside, playing it as unset";
  else if (detail_.find("is damaged") != std::string::npos)
    shown_ = "Saved progress was damaged: kept aside, starting afresh";
  else if (detail_.rfind("Cannot read", 0) == 0)
    shown_ = "Saved progress cannot be read: nothing will be saved";
  else
    shown_ = "Progress cannot be saved";
  return out;
}

std::string StoreNotice::UnsavedLine(const engine::Preferences& prefs) {
  if (!prefs.HasUnsavedChanges()) return {};
  std::string line = prefs.NothingSaved() ? "nothing of this run could be saved to " + prefs.FilePath().string()
                                          : "the last changes of this run could not be saved to " + prefs.FilePath().string();
  if (!prefs.SaveProblem().empty()) line += " (" + prefs.SaveProblem() + ")";
  return line;
}

}  // namespace app
