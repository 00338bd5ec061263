#pragma once
// Small persistent settings (volume, unlocked levels, cash...) kept as named 32-bit integers in
// <folder>/prefs.json. Phones kill apps without warning, so every change goes to disk at once and
// atomically: after a crash the file holds either the old or the new content, never a mix.
// A file we cannot understand is never overwritten; it is moved aside so nothing the player earned
// is destroyed by a bug or a bad edit.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

/// Thrown by the crash hook to stand in for the process dying in the middle of a save.
class PreferencesCrash : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Preferences {
 public:
  using Values = std::map<std::string, int32_t, std::less<>>;

  /// Where a save should "crash" (see SetCrashPointForTesting).
  enum class CrashPoint {
    None,
    AfterTempWrite,  ///< The new content is written and synced to the temporary file, not yet renamed.
  };

  /// Opens (creating the folder if needed) the store in `folder`. Never throws for bad files:
  /// problems are logged and the store starts empty.
  explicit Preferences(std::filesystem::path folder);

  // Two live objects on one file would overwrite each other's changes.
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;
  Preferences(Preferences&&) = default;
  Preferences& operator=(Preferences&&) = default;

  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  void SetInt(std::string_view key, int32_t value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  const Values& All() const { return values_; }
  std::filesystem::path FilePath() const { return file_; }

  /// Makes the next save throw PreferencesCrash at `point`. The hook disarms itself once it fires,
  /// so a failing test cannot leak a crash into the next one.
  static void SetCrashPointForTesting(CrashPoint point);

 private:
  void Load();
  void Save();

  std::filesystem::path folder_;
  std::filesystem::path file_;
  Values values_;
  // Off when the existing file could not be read or set aside: saving would destroy it.
  bool saveEnabled_ = true;
};

/// The folder the game keeps its preferences in: $BATTLE_PREFS_DIR, else $XDG_DATA_HOME/battle,
/// else $HOME/.local/share/battle, else ./.battle-prefs (empty variables count as unset).
std::filesystem::path DefaultPreferencesFolder();

}  // namespace engine
