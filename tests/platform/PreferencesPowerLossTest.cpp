// The store under power loss. A kill -9 keeps the operating system's page cache, so it cannot see
// a missing sync; a power cut can. The file layer below keeps two states of every file and folder:
// what the cache holds and what is on the device. A file's bytes reach the device only when it is
// synced, a folder's names (creations, renames, removals) only when the folder is synced. The
// "power" goes after any chosen step; everything not on the device is lost, and the store must
// reopen with the old or the new content, whole.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

class PowerLossFiles final : public StoreFiles {
 public:
  /// Steps (create, write, sync, close, rename, folder sync, remove) that may run before the power goes.
  int64_t budget = INT64_MAX;
  int64_t steps = 0;
  bool powerOff = false;

  /// The power comes back: the caches are gone, what was on the device is all there is.
  void PowerBack() {
    names_ = durable_;
    for (auto& [name, node] : names_) node->cached = node->synced;
    open_.clear();
    powerOff = false;
    budget = INT64_MAX;
  }

  std::string Read(const fs::path& file, size_t limit, std::string& out, Kind& kind) override {
    const auto it = names_.find(file.string());
    kind = it == names_.end() ? Kind::Missing : Kind::Regular;
    if (it == names_.end()) return {};
    if (it->second->cached.size() > limit) return file.string() + " is too large";
    out = it->second->cached;
    return {};
  }
  std::string Create(const fs::path& file, int& handle) override {
    if (!Step()) return "cannot create " + file.string() + ": no power";
    auto& node = names_[file.string()];
    if (!node) node = std::make_shared<Node>();
    node->cached.clear();
    handle = nextHandle_++;
    open_[handle] = node;
    return {};
  }
  std::string Write(int handle, std::string_view bytes) override {
    if (!Step()) return "cannot write: no power";
    open_.at(handle)->cached.append(bytes);
    return {};
  }
  std::string Sync(int handle) override {
    if (!Step()) return "cannot sync: no power";
    auto& node = *open_.at(handle);
    node.synced = node.cached;
    return {};
  }
  std::string Close(int handle) override {
    open_.erase(handle);
    return Step() ? std::string() : "cannot close: no power";
  }
  std::string Rename(const fs::path& from, const fs::path& to) override {
    if (!Step()) return "cannot rename: no power";
    const auto it = names_.find(from.string());
    if (it == names_.end()) return "cannot rename " + from.string() + ": no such file";
    names_[to.string()] = it->second;
    names_.erase(it);
    return {};
  }
  std::string SyncFolder(const fs::path& folder) override {
    if (!Step()) return "cannot sync folder: no power";
    const auto inFolder = [&](const std::string& name) { return fs::path(name).parent_path() == folder; };
    std::erase_if(durable_, [&](const auto& entry) { return inFolder(entry.first); });
    for (const auto& entry : names_)
      if (inFolder(entry.first)) durable_.insert(entry);
    return {};
  }
  bool Remove(const fs::path& file) override { return Step() && names_.erase(file.string()) > 0; }
  bool Exists(const fs::path& file) override { return names_.count(file.string()) > 0; }
  fs::path Resolve(const fs::path& file) override { return file; }
  std::string CreateFolders(const fs::path&) override { return {}; }

  /// What a file would hold after a power cut now ("" when it would not exist).
  std::string OnDevice(const fs::path& file) const {
    const auto it = durable_.find(file.string());
    return it == durable_.end() ? std::string() : it->second->synced;
  }

 private:
  struct Node {
    std::string cached, synced;
  };
  bool Step() {
    if (powerOff) return false;
    if (steps >= budget) {
      powerOff = true;
      return false;
    }
    ++steps;
    return true;
  }
  std::map<std::string, std::shared_ptr<Node>> names_, durable_;
  std::map<int, std::shared_ptr<Node>> open_;
  int nextHandle_ = 1;
};

const fs::path kFolder = "/store";

// The layer itself must catch a store that forgets a sync, or the test below proves nothing.
TEST(PreferencesPowerLossTest, TheFileLayerLosesWhatWasNotSynced) {
  PowerLossFiles files;
  int h = 0;
  ASSERT_EQ(files.Create(kFolder / "a", h), "");
  ASSERT_EQ(files.Write(h, "unsynced"), "");
  ASSERT_EQ(files.Close(h), "");
  ASSERT_EQ(files.Create(kFolder / "b", h), "");
  ASSERT_EQ(files.Write(h, "synced"), "");
  ASSERT_EQ(files.Sync(h), "");
  ASSERT_EQ(files.Close(h), "");
  ASSERT_EQ(files.SyncFolder(kFolder), "");
  EXPECT_EQ(files.OnDevice(kFolder / "a"), "");        // its name is there, its bytes are not
  EXPECT_EQ(files.OnDevice(kFolder / "b"), "synced");
  ASSERT_EQ(files.Rename(kFolder / "b", kFolder / "c"), "");
  files.PowerBack();  // the rename was never made durable
  std::string out;
  StoreFiles::Kind kind{};
  files.Read(kFolder / "b", 100, out, kind);
  EXPECT_EQ(out, "synced");
  files.Read(kFolder / "c", 100, out, kind);
  EXPECT_EQ(kind, StoreFiles::Kind::Missing);
}

// Every step of one coalesced save of three changes, each a power cut: the store reopens with all
// three old values or all three new ones, never a mix, never empty, never set aside as damaged.
TEST(PreferencesPowerLossTest, EveryStepOfACoalescedSaveLeavesOldOrNewContent) {
  LogCapture quiet;
  Log::SetEcho(false);
  const Preferences::Values before{{"LevelNumber", 4}, {"PlayerCash", 100}, {"Player_CurrentLevelMelee", 1}};
  const Preferences::Values after{{"LevelNumber", 5}, {"PlayerCash", 130}, {"Player_CurrentLevelMelee", 2}};
  for (const bool firstSave : {false, true}) {
    SCOPED_TRACE(firstSave ? "the very first save" : "over an existing store");
    int64_t stepsOfASave = -1;
    for (int64_t cut = 0; stepsOfASave < 0 || cut <= stepsOfASave; ++cut) {
      SCOPED_TRACE("power lost after step " + std::to_string(cut));
      auto files = std::make_shared<PowerLossFiles>();
      if (!firstSave) {
        Preferences setup(kFolder, files);
        for (const auto& [k, v] : before) setup.SetInt(k, v);
      }
      {
        Preferences prefs(kFolder, files);
        files->steps = 0;
        files->budget = cut;
        for (const auto& [k, v] : after) prefs.SetInt(k, v);
        EXPECT_EQ(prefs.All(), after);  // reads see the changes before they are written
        prefs.Flush();
        if (!files->powerOff) {
          stepsOfASave = files->steps;
          EXPECT_FALSE(prefs.HasUnsavedChanges());
        }
        files->PowerBack();
        // The dying store's last flush on closing happens after the cut: keep it out.
        files->budget = 0;
      }
      files->PowerBack();
      Preferences reopened(kFolder, files);
      EXPECT_TRUE(reopened.Problems().empty()) << reopened.Problems().front();
      if (stepsOfASave < 0) {
        const Preferences::Values old = firstSave ? Preferences::Values{} : before;
        EXPECT_TRUE(reopened.All() == old || reopened.All() == after);
      } else {
        EXPECT_EQ(reopened.All(), after) << "a save that returned is durable";
      }
    }
    EXPECT_GE(stepsOfASave, 6) << "create, write, sync, close, rename, folder sync";
  }
  Log::SetEcho(true);
}

// A damaged file being set aside is a step of its own: a cut there keeps the damaged bytes under
// one of the two names.
TEST(PreferencesPowerLossTest, SettingADamagedFileAsideLosesNothing) {
  LogCapture quiet;
  Log::SetEcho(false);
  for (int64_t cut = 0; cut < 4; ++cut) {
    SCOPED_TRACE("power lost after step " + std::to_string(cut));
    auto files = std::make_shared<PowerLossFiles>();
    int h = 0;
    files->Create(kFolder / "prefs.json", h);
    files->Write(h, "{ oops");
    files->Sync(h);
    files->Close(h);
    files->SyncFolder(kFolder);
    files->budget = files->steps + cut;
    { Preferences prefs(kFolder, files); }
    files->PowerBack();
    const std::string kept = files->OnDevice(kFolder / "prefs.json") + files->OnDevice(kFolder / "prefs.json.damaged");
    EXPECT_EQ(kept, "{ oops");
  }
  Log::SetEcho(true);
}

// The engine writes once per frame, whatever the frame changed, and a scene switch and the end of
// the run write what is left; on the writer thread, the frame's write is on the device once the
// store has been waited for.
TEST(PreferencesPowerLossTest, TheEngineWritesOncePerFrameOfChanges) {
  LogCapture quiet;
  Log::SetEcho(false);
  for (const StoreWrites writes : {StoreWrites::Synchronous, StoreWrites::Background}) {
    SCOPED_TRACE(writes == StoreWrites::Background ? "on the writer thread" : "in the frame");
    auto files = std::make_shared<PowerLossFiles>();
    EngineDef def;
    def.prefsFolder = kFolder;
    def.prefsFiles = files;
    def.prefsWrites = writes;
    {
      Engine eng(def);
      const int64_t start = files->steps;
      for (int i = 0; i < 50; ++i) eng.Prefs().SetInt("PlayerCash", i);
      EXPECT_EQ(files->steps, start) << "nothing is written in the middle of a frame";
      eng.Step();
      eng.Prefs().WaitForWrites();
      const int64_t oneSave = files->steps - start;
      EXPECT_GT(oneSave, 0);
      EXPECT_EQ(files->OnDevice(kFolder / "prefs.json"), "{\n  \"PlayerCash\": 49\n}\n");
      eng.Step();
      eng.Prefs().WaitForWrites();
      EXPECT_EQ(files->steps - start, oneSave) << "a frame without a change writes nothing";
      eng.Prefs().SetInt("LevelNumber", 3);
    }
    EXPECT_NE(files->OnDevice(kFolder / "prefs.json").find("\"LevelNumber\": 3"), std::string::npos)
        << "a clean exit writes the last changes";
  }
  Log::SetEcho(true);
}

}  // namespace
}  // namespace engine
