// The store under real process death: a child process saves the cash over and over and is killed
// (SIGKILL, no clean-up of any kind) at random moments, many times. After every kill the store
// must open with a value the writer really wrote: never empty, never zeroed, never set aside as
// damaged, and never older than the last save the writer reported as done.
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

// The writer: continues from the stored value, saves each next value and reports it on the pipe
// once the end-of-frame flush has returned. Never returns.
[[noreturn]] void Writer(const fs::path& folder, int reportFd) {
  engine::Preferences prefs(folder);
  for (int32_t i = prefs.GetInt("PlayerCash", 0) + 1;; ++i) {
    prefs.SetInt("PlayerCash", i);
    prefs.Flush();
    if (::write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(3);
  }
}

TEST(PreferencesKillTest, StoreSurvivesKillsInTheMiddleOfSaves) {
  const fs::path folder = fs::temp_directory_path() / ("battle-prefs-kill-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  engine::LogCapture quiet;
  engine::Log::SetEcho(false);  // the store reports each unfinished save it cleans up
  std::mt19937 rng(20261223);
  int32_t lastReported = 0;
  constexpr int kKills = 40;
  for (int kill = 0; kill < kKills; ++kill) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      Writer(folder, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    // Let a random number of saves finish, then kill at a random moment of the next ones.
    const int saves = std::uniform_int_distribution<int>(1, 4)(rng);
    int32_t value = 0;
    for (int i = 0; i < saves; ++i) {
      ASSERT_EQ(::read(pipeFds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value)) << "writer died";
      lastReported = value;
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";
    while (::read(pipeFds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) lastReported = value;
    ::close(pipeFds[0]);

    engine::Preferences reopened(folder);
    ASSERT_TRUE(reopened.HasKey("PlayerCash")) << "after kill " << kill << " the store is empty";
    const int32_t stored = reopened.GetInt("PlayerCash", -1);
    // A save that returned is on disk; at most the one in flight may have landed too.
    EXPECT_GE(stored, lastReported) << "after kill " << kill;
    EXPECT_LE(stored, lastReported + 1) << "after kill " << kill;
    EXPECT_FALSE(fs::exists(folder / "prefs.json.damaged")) << "after kill " << kill;
    lastReported = stored;  // the next writer continues from here
  }
  EXPECT_GE(lastReported, kKills);
  engine::Log::SetEcho(true);
  fs::remove_all(folder);
}

}  // namespace
