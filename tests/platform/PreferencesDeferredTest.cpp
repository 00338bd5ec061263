// The page's store: a flush only notes the change, and the page writes the latest content between
// frames (WriteDeferred), when it is hidden, at a scene switch and when the store closes. Between
// the store and the disk stands a file layer that counts the writes and can make them fail.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::CashFile;

// The operating system's files; every finished write is counted, and while `failing` is set every
// write fails as a full disk would.
class CountedFiles final : public StoreFiles {
 public:
  int writes = 0;
  bool failing = false;

  std::string Read(const fs::path& file, size_t limit, std::string& out, Kind& kind) override {
    return system_->Read(file, limit, out, kind);
  }
  std::string Create(const fs::path& file, int& handle) override { return system_->Create(file, handle); }
  std::string Write(int handle, std::string_view bytes) override {
    if (failing) return "no space left on the test's disk";
    ++writes;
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
};

class PreferencesDeferredTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  std::shared_ptr<CountedFiles> files_ = std::make_shared<CountedFiles>();
};

// A hundred frames of changes make no write at all; the write between frames is one, of the latest
// content, and a flush with nothing new leaves nothing waiting.
TEST_F(PreferencesDeferredTest, FramesWriteNothingAndTheWriteBetweenThemHoldsTheLatestContent) {
  Preferences prefs(dir_.path, files_, StoreWrites::Deferred);
  for (int32_t frame = 1; frame <= 100; ++frame) {
    prefs.SetInt("Cash", frame);
    prefs.Flush();
  }
  EXPECT_EQ(files_->writes, 0);
  EXPECT_FALSE(fs::exists(prefs.FilePath()));
  EXPECT_TRUE(prefs.WritePending());
  EXPECT_TRUE(prefs.HasUnsavedChanges());

  prefs.WriteDeferred();
  EXPECT_EQ(files_->writes, 1);
  EXPECT_EQ(ReadBytes(prefs.FilePath()), CashFile(100));
  EXPECT_FALSE(prefs.WritePending());
  EXPECT_FALSE(prefs.HasUnsavedChanges());
  prefs.Flush();
  prefs.WriteDeferred();
  EXPECT_EQ(files_->writes, 1) << "nothing changed, nothing written";
}

// Every way the store is left writes what waits: a wait (the engine's scene switch) and closing it
// (the page going away); the next store reads it back.
TEST_F(PreferencesDeferredTest, AWaitAndClosingWriteWhatWaits) {
  {
    Preferences prefs(dir_.path, files_, StoreWrites::Deferred);
    prefs.SetInt("Cash", 7);
    prefs.Flush();
    prefs.WaitForWrites();
    EXPECT_EQ(ReadBytes(prefs.FilePath()), CashFile(7));
    prefs.SetInt("Cash", 8);
    prefs.Flush();
  }
  EXPECT_EQ(files_->writes, 2);
  Preferences again(dir_.path, files_, StoreWrites::Deferred);
  EXPECT_EQ(again.GetInt("Cash"), 8);
}

// A write that fails is told once and leaves the change unsaved; the next flush with a change
// tries again, and the change before it is not lost.
TEST_F(PreferencesDeferredTest, AFailedWriteIsToldAndTriedAgainWithTheNextChange) {
  LogCapture capture;
  const LogEchoScope quiet(false);
  Preferences prefs(dir_.path, files_, StoreWrites::Deferred);
  files_->failing = true;
  prefs.SetInt("Cash", 5);
  prefs.Flush();
  prefs.WriteDeferred();
  ASSERT_EQ(prefs.Problems().size(), 1u);
  EXPECT_NE(prefs.Problems()[0].find("no space left"), std::string::npos) << prefs.Problems()[0];
  EXPECT_TRUE(prefs.HasUnsavedChanges());
  EXPECT_TRUE(prefs.NothingSaved());

  files_->failing = false;
  prefs.SetInt("Gems", 1);
  prefs.Flush();
  prefs.WriteDeferred();
  EXPECT_FALSE(prefs.HasUnsavedChanges());
  EXPECT_EQ(ReadBytes(prefs.FilePath()), "{\n  \"Cash\": 5,\n  \"Gems\": 1\n}\n");
}

}  // namespace
}  // namespace engine
