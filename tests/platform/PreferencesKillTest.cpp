// The store under real process death: a child process saves the cash over and over and is killed
// (SIGKILL, no clean-up of any kind) at random moments, many times. After every kill the store
// must open with a value the writer really wrote: never empty, never zeroed, never set aside as
// damaged, and never older than the last save the writer reported as done. With the writer
// thread, the frame hands each value over and the write lands later: the store must open with a
// value that was saved or in flight.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/Preferences.h"

namespace {

namespace fs = std::filesystem;

// What the writer tells the test: a value it handed to the store, or one the store has on disk.
struct Report {
  int32_t value = 0;
  int32_t saved = 0;
};

// The writer: continues from the stored value, saves each next value and reports it on the pipe
// once the end-of-frame flush has returned; with the writer thread, every few frames it also waits
// for the writes and reports the value then on disk. Never returns.
[[noreturn]] void Writer(const fs::path& folder, int reportFd, engine::StoreWrites writes) {
  engine::Preferences prefs(folder, engine::SystemStoreFiles(), writes);
  const bool background = writes == engine::StoreWrites::Background;
  auto report = [&](int32_t value, bool saved) {
    const Report r{value, saved ? 1 : 0};
    if (::write(reportFd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) ::_exit(3);
  };
  for (int32_t i = prefs.GetInt("PlayerCash", 0) + 1;; ++i) {
    prefs.SetInt("PlayerCash", i);
    prefs.Flush();
    report(i, !background);
    if (background && i % 4 == 0) {
      prefs.WaitForWrites();
      report(i, true);
    }
  }
}

TEST(PreferencesKillTest, StoreSurvivesKillsInTheMiddleOfSaves) {
  const fs::path folder = fs::temp_directory_path() / ("battle-prefs-kill-" + std::to_string(::getpid()));
  engine::LogCapture quiet;
  engine::Log::SetEcho(false);  // the store reports each unfinished save it cleans up
  for (const engine::StoreWrites writes : {engine::StoreWrites::Synchronous, engine::StoreWrites::Background}) {
    SCOPED_TRACE(writes == engine::StoreWrites::Background ? "on the writer thread" : "in the frame");
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::mt19937 rng(20261223);
    int32_t lastSaved = 0, lastHanded = 0;
    constexpr int kKills = 40;
    for (int kill = 0; kill < kKills; ++kill) {
      int pipeFds[2];
      ASSERT_EQ(::pipe(pipeFds), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(pipeFds[0]);
        Writer(folder, pipeFds[1], writes);
      }
      ::close(pipeFds[1]);
      Report r;
      auto take = [&] {
        lastHanded = std::max(lastHanded, r.value);
        if (r.saved) lastSaved = std::max(lastSaved, r.value);
      };
      // Let a random number of saves finish, then kill at a random moment of the next ones.
      const int saves = std::uniform_int_distribution<int>(1, 4)(rng);
      for (int i = 0; i < saves;) {
        ASSERT_EQ(::read(pipeFds[0], &r, sizeof r), static_cast<ssize_t>(sizeof r)) << "writer died";
        take();
        if (r.saved) ++i;
      }
      ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";
      while (::read(pipeFds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) take();
      ::close(pipeFds[0]);

      engine::Preferences reopened(folder);
      ASSERT_TRUE(reopened.HasKey("PlayerCash")) << "after kill " << kill << " the store is empty";
      const int32_t stored = reopened.GetInt("PlayerCash", -1);
      // A save that was reported done is on disk; at most the one handed over last (or the one
      // whose flush the kill cut short) may have landed too.
      EXPECT_GE(stored, lastSaved) << "after kill " << kill;
      EXPECT_LE(stored, lastHanded + 1) << "after kill " << kill;
      EXPECT_FALSE(fs::exists(folder / "prefs.json.damaged")) << "after kill " << kill;
      lastSaved = lastHanded = stored;  // the next writer continues from here
    }
    EXPECT_GE(lastSaved, kKills);
  }
  engine::Log::SetEcho(true);
  fs::remove_all(folder);
}

}  // namespace
