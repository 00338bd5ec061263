// The store's writer thread: the frame hands it snapshots and never waits for the disk. Between
// the store and the disk stands a file layer that holds a write at a gate, so the tests decide
// when a write under way may go on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::CashFile;
using namespace std::chrono_literals;

// The operating system's files, with a gate in front of every write: while it is shut a write
// waits there (and says so), and a shut gate may make the write fail instead of going on.
class GatedFiles final : public StoreFiles {
 public:
  void Shut() {
    const std::lock_guard lock(mutex_);
    open_ = false;
  }
  /// Lets the waiting write (and every later one) go on, or fail with `failure` when it is not empty.
  void Open(std::string failure = {}) {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
      failure_ = std::move(failure);
    }
    changed_.notify_all();
  }
  /// Waits until a write stands at the shut gate.
  void WaitForAWriteAtTheGate() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_; });
  }
  std::vector<std::string> Written() {
    const std::lock_guard lock(mutex_);
    return written_;
  }

  std::string Read(const fs::path& file, size_t limit, std::string& out, Kind& kind) override {
    return system_->Read(file, limit, out, kind);
  }
  std::string Create(const fs::path& file, int& handle) override { return system_->Create(file, handle); }
  std::string Write(int handle, std::string_view bytes) override {
    std::unique_lock lock(mutex_);
    waiting_ = !open_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    waiting_ = false;
    if (!failure_.empty()) return failure_;
    written_.emplace_back(bytes);
    lock.unlock();
    return system_->Write(handle, bytes);
  }
  std::string Sync(int handle) override { return system_->Sync(handle); }
  std::string Close(int handle) override { return system_->Close(handle); }
  std::string Rename(const fs::path& from, const fs::path& to) override { return system_->Rename(from, to); }
  std::string SyncFolder(const fs::path& folder) override { return system_->SyncFolder(folder); }
  bool Remove(const fs::path& file) override { return system_->Remove(file); }
  bool Exists(const fs::path& file) override { return system_->Exists(file); }
  fs::path Resolve(const fs::path& file) override { return system_->Resolve(file); }
  std::string CreateFolders(const fs::path& folder) override { return system_->CreateFolders(folder); }

 private:
  const std::shared_ptr<StoreFiles> system_ = SystemStoreFiles();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  bool waiting_ = false;
  std::string failure_;
  std::vector<std::string> written_;
};

class PreferencesWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("prefs-writer-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    Preferences::SetCrashPointForTesting(Preferences::CrashPoint::None);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
  std::shared_ptr<GatedFiles> files_ = std::make_shared<GatedFiles>();
};

// A hundred frames of changes while one write is held: that write finishes with what it had, then
// only the latest content is written.
TEST_F(PreferencesWriterTest, TheLatestSnapshotWinsAndAWriteUnderWayIsNeverCutShort) {
  Preferences prefs(root_, files_, StoreWrites::Background);
  files_->Shut();
  prefs.SetInt("Cash", 0);
  prefs.Flush();
  files_->WaitForAWriteAtTheGate();
  for (int32_t frame = 1; frame <= 100; ++frame) {
    prefs.SetInt("Cash", frame);
    prefs.Flush();  // returns at once although the disk is held
    EXPECT_EQ(prefs.GetInt("Cash"), frame) << "reads see memory";
  }
  EXPECT_TRUE(prefs.HasUnsavedChanges());
  files_->Open();
  prefs.WaitForWrites();
  EXPECT_EQ(files_->Written(), (std::vector<std::string>{CashFile(0), CashFile(100)}));
  EXPECT_EQ(ReadBytes(prefs.FilePath()), CashFile(100));
  EXPECT_FALSE(prefs.HasUnsavedChanges());
  EXPECT_TRUE(prefs.Problems().empty());
}

// The writer finds the fault; the frame's thread tells it, once while it lasts, and only once it
// has taken the outcome in. A write that goes through again ends the fault.
TEST_F(PreferencesWriterTest, AFailedWriteIsToldOnTheFrameThreadOnceWhileItLasts) {
  LogCapture capture;
  const LogEchoScope quiet(false);
  Preferences prefs(root_, files_, StoreWrites::Background);
  files_->Shut();
  prefs.SetInt("Cash", 1);
  prefs.Flush();
  files_->WaitForAWriteAtTheGate();
  EXPECT_TRUE(prefs.NothingSaved()) << "the write is in flight";
  files_->Open("cannot write: the disk is full");
  for (int32_t frame = 2; frame < 6; ++frame) {
    prefs.SetInt("Cash", frame);
    prefs.Flush();
  }
  prefs.WaitForWrites();
  ASSERT_EQ(capture.Lines().size(), 1u) << "one line for a fault that lasts";
  const std::string line = "Could not save preferences to " + prefs.FilePath().string() + ": cannot write: the disk is full";
  EXPECT_EQ(capture.Lines()[0].text, line);
  EXPECT_EQ(prefs.Problems(), std::vector<std::string>{line});
  EXPECT_TRUE(prefs.NothingSaved());
  EXPECT_FALSE(fs::exists(prefs.FilePath()));

  files_->Open();
  prefs.Flush();  // no change since the failure: nothing is tried
  prefs.WaitForWrites();
  EXPECT_TRUE(prefs.HasUnsavedChanges());
  prefs.SetInt("Cash", 7);
  prefs.Flush();
  prefs.WaitForWrites();
  EXPECT_FALSE(prefs.HasUnsavedChanges());
  EXPECT_FALSE(prefs.NothingSaved());
  EXPECT_EQ(ReadBytes(prefs.FilePath()), CashFile(7));
  EXPECT_EQ(capture.Lines().size(), 1u);
}

// Closing the store waits for the write under way, then writes the change made after it.
TEST_F(PreferencesWriterTest, ClosingWaitsForTheWriteUnderWayAndWritesTheLastChange) {
  std::thread opener;
  {
    Preferences prefs(root_, files_, StoreWrites::Background);
    files_->Shut();
    prefs.SetInt("Cash", 1);
    prefs.Flush();
    files_->WaitForAWriteAtTheGate();
    prefs.SetInt("Cash", 2);  // not flushed: the store closes with it in memory only
    opener = std::thread([this] {
      std::this_thread::sleep_for(20ms);  // most often the store is closing by now; it must wait either way
      files_->Open();
    });
  }
  opener.join();
  EXPECT_EQ(files_->Written(), (std::vector<std::string>{CashFile(1), CashFile(2)}));
  EXPECT_EQ(Preferences(root_).GetInt("Cash"), 2);
}

// The engine's store writes on the thread by default, and a scene switch is a point where what the
// old scene changed is on disk.
TEST_F(PreferencesWriterTest, TheEnginesStoreWritesOnTheThreadAndASceneSwitchWaitsForIt) {
  EngineDef def;
  def.prefsFolder = root_;
  def.prefsFiles = files_;
  Engine eng(def);
  EXPECT_EQ(eng.Prefs().Writes(), StoreWrites::Background);
  eng.SetScene(std::make_unique<Scene>("First"));
  files_->Shut();
  eng.Prefs().SetInt("Cash", 5);
  eng.Step();  // the frame ends although its write is held
  files_->WaitForAWriteAtTheGate();
  eng.Prefs().SetInt("Cash", 6);
  std::thread opener([this] {
    std::this_thread::sleep_for(20ms);
    files_->Open();
  });
  eng.SetScene(std::make_unique<Scene>("Second"));
  opener.join();
  EXPECT_EQ(ReadBytes(eng.Prefs().FilePath()), CashFile(6));
  EXPECT_FALSE(eng.Prefs().HasUnsavedChanges());
}

// The crash hook fires on the writer; the simulated death reaches the frame at the wait, and the
// store that "died" writes nothing more.
TEST_F(PreferencesWriterTest, TheCrashHookOnTheWriterIsCarriedToTheFrame) {
  {
    Preferences prefs(root_, files_, StoreWrites::Background);
    prefs.SetInt("Cash", 100);
    prefs.Flush();
    prefs.WaitForWrites();
    Preferences::SetCrashPointForTesting(Preferences::CrashPoint::AfterTempWrite);
    prefs.SetInt("Cash", 200);
    prefs.Flush();
    EXPECT_THROW(prefs.WaitForWrites(), PreferencesCrash);
    EXPECT_EQ(ReadBytes(root_ / ("prefs.json." + std::to_string(::getpid()) + ".tmp")), CashFile(200));
    prefs.SetInt("Cash", 300);
    prefs.Flush();
    prefs.WaitForWrites();
  }
  EXPECT_EQ(files_->Written(), (std::vector<std::string>{CashFile(100), CashFile(200)}));
  EXPECT_EQ(Preferences(root_).GetInt("Cash"), 100);
}

}  // namespace
}  // namespace engine
