#include "platform/Preferences.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "platform/Log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using testing_support::ReadBytes;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Where this process's store saves before the rename.
std::string TempName() { return "prefs.json." + std::to_string(::getpid()) + ".tmp"; }

std::vector<LogLine> LinesOfKind(const LogCapture& capture, LogKind kind) {
  std::vector<LogLine> out;
  for (const LogLine& line : capture.Lines()) {
    if (line.kind == kind) out.push_back(line);
  }
  return out;
}

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("prefs-test-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    Preferences::SetCrashPointForTesting(Preferences::CrashPoint::None);
    std::error_code ec;
    // A test may leave a folder read-only; make everything removable again.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }

  fs::path root_;
};

TEST_F(PreferencesTest, RoundTripsAcrossReopenInSortedPrettyJson) {
  const fs::path folder = root_ / "not" / "yet" / "there";
  {
    Preferences prefs(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(prefs.FilePath(), folder / "prefs.json");
    prefs.SetInt("Volume", 7);
    prefs.SetInt("Cash", std::numeric_limits<int32_t>::max());
    prefs.SetInt("Debt", std::numeric_limits<int32_t>::min());
    prefs.SetInt("Volume", -3);  // Overwrite, not a second entry.
  }
  EXPECT_EQ(ReadBytes(folder / "prefs.json"),
            "{\n  \"Cash\": 2147483647,\n  \"Debt\": -2147483648,\n  \"Volume\": -3\n}\n");

  Preferences reopened(folder);
  const Preferences::Values expected{{"Cash", 2147483647}, {"Debt", -2147483647 - 1}, {"Volume", -3}};
  EXPECT_EQ(reopened.All(), expected);
  EXPECT_EQ(reopened.GetInt("Volume", 99), -3);
}

TEST_F(PreferencesTest, AbsentKeyGivesDefaultAndWritesNothing) {
  Preferences prefs(root_);
  EXPECT_FALSE(prefs.HasKey("Level"));
  EXPECT_EQ(prefs.GetInt("Level"), 0);
  EXPECT_EQ(prefs.GetInt("Level", 42), 42);
  prefs.DeleteKey("Level");
  prefs.DeleteAll();
  EXPECT_FALSE(fs::exists(prefs.FilePath()));
  EXPECT_TRUE(prefs.All().empty());
}

TEST_F(PreferencesTest, DeletionsArePersisted) {
  {
    Preferences prefs(root_);
    prefs.SetInt("Keep", 1);
    prefs.SetInt("Drop", 2);
    prefs.DeleteKey("Drop");
    EXPECT_FALSE(prefs.HasKey("Drop"));
    EXPECT_EQ(prefs.GetInt("Drop", -1), -1);
  }
  {
    Preferences prefs(root_);
    EXPECT_EQ(prefs.All(), (Preferences::Values{{"Keep", 1}}));
    prefs.DeleteAll();
    EXPECT_TRUE(prefs.All().empty());
  }
  EXPECT_TRUE(Preferences(root_).All().empty());
}

TEST_F(PreferencesTest, CrashBeforeRenameKeepsOldContentAndTempIsCleanedOnOpen) {
  struct Case {
    const char* name;
    std::optional<int32_t> before;  // Saved before the crash, if anything.
  };
  for (const Case& c : {Case{"over an existing file", 100}, Case{"on the very first save", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / (c.before ? "existing" : "first");
    const fs::path tmp = folder / TempName();
    {
      Preferences prefs(folder);
      if (c.before) prefs.SetInt("Cash", *c.before);
      prefs.Flush();
      Preferences::SetCrashPointForTesting(Preferences::CrashPoint::AfterTempWrite);
      prefs.SetInt("Cash", 200);
      EXPECT_THROW(prefs.Flush(), PreferencesCrash);
      // The crash came after the new content was fully written, so only the rename was missing.
      EXPECT_NE(ReadBytes(tmp).find("200"), std::string::npos);
    }
    Preferences reopened(folder);
    EXPECT_EQ(reopened.HasKey("Cash"), c.before.has_value());
    EXPECT_EQ(reopened.GetInt("Cash", -1), c.before.value_or(-1));
    EXPECT_FALSE(fs::exists(tmp));
    // The hook fires once: the next save goes through.
    reopened.SetInt("Cash", 300);
    reopened.Flush();
    EXPECT_EQ(Preferences(folder).GetInt("Cash"), 300);
  }
}

TEST_F(PreferencesTest, DamagedFileIsSetAsideUntouchedAndStoreOpensEmpty) {
  struct Case {
    const char* name;
    std::string content;
    const char* reason;  // Must appear in the warning.
  };
  const Case cases[] = {
      {"garbage", "{\n  \"Cash\": 5,\n  oops\n}\n", "line 3"},
      {"empty file", "", "line 1"},
      {"array", "[1, 2, 3]\n", "expected a JSON object"},
      {"a scalar", "7", "expected a JSON object, found number"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / std::to_string(index++);
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.json";
    const fs::path aside = folder / "prefs.json.damaged";
    WriteBytes(file, c.content);

    LogCapture capture;
    Preferences prefs(folder);
    EXPECT_TRUE(prefs.All().empty());
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(ReadBytes(aside), c.content);

    const auto warnings = LinesOfKind(capture, LogKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find(file.string()), std::string::npos) << warnings[0].text;
    EXPECT_NE(warnings[0].text.find(aside.string()), std::string::npos) << warnings[0].text;
    EXPECT_NE(warnings[0].text.find(c.reason), std::string::npos) << warnings[0].text;

    // The store is usable and a fresh save does not touch the set-aside copy.
    prefs.SetInt("Cash", 1);
    prefs.Flush();
    EXPECT_EQ(Preferences(folder).GetInt("Cash"), 1);
    EXPECT_EQ(ReadBytes(aside), c.content);
  }
}

TEST_F(PreferencesTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
  const std::string contents[] = {"first", "second", "third"};
  for (const std::string& content : contents) {
    WriteBytes(root_ / "prefs.json", content);
    Preferences prefs(root_);
  }
  EXPECT_EQ(ReadBytes(root_ / "prefs.json.damaged"), "first");
  EXPECT_EQ(ReadBytes(root_ / "prefs.json.damaged.1"), "second");
  EXPECT_EQ(ReadBytes(root_ / "prefs.json.damaged.2"), "third");
}

// What is at prefs.json may not be a file at all. None of these may hang, read without end or be
// replaced: the store opens empty, says why, and leaves the thing as it was.
TEST_F(PreferencesTest, AStoreThatIsNoPlainFileIsRefusedAndLeftAlone) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
    const char* reason;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "not a regular file"},
      {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "not a regular file"},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
      {"over 1 MiB", [](const fs::path& f) { WriteBytes(f, "{\"A\": 1" + std::string(Preferences::kMaxFileBytes, ' ') + "}"); },
       "larger than 1048576 bytes"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / std::to_string(index++);
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.json";
    c.make(file);
    const fs::file_type type = fs::symlink_status(file).type();
    LogCapture capture;
    {
      Preferences prefs(folder);
      EXPECT_TRUE(prefs.All().empty());
      ASSERT_EQ(prefs.Problems().size(), 1u);
      EXPECT_NE(prefs.Problems()[0].find(c.reason), std::string::npos) << prefs.Problems()[0];
      prefs.SetInt("Cash", 1);
      prefs.Flush();
      EXPECT_TRUE(prefs.NothingSaved());
    }
    EXPECT_EQ(fs::symlink_status(file).type(), type);
    EXPECT_FALSE(fs::exists(folder / "prefs.json.damaged"));
  }
}

// A store kept elsewhere through a link (a synced folder, say): it stays a link, and the saves
// go to the file it points at, next to which the temporary file is made.
TEST_F(PreferencesTest, ALinkedStoreKeepsItsLinkAndWritesThrough) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  WriteBytes(elsewhere / "real.json", "{\"Cash\": 5}");
  const fs::path folder = root_ / "store";
  fs::create_directories(folder);
  fs::create_symlink("../elsewhere/real.json", folder / "prefs.json");
  {
    Preferences prefs(folder);
    EXPECT_EQ(prefs.GetInt("Cash"), 5);
    prefs.SetInt("Cash", 6);
  }
  EXPECT_TRUE(fs::is_symlink(folder / "prefs.json"));
  EXPECT_EQ(ReadBytes(elsewhere / "real.json"), "{\n  \"Cash\": 6\n}\n");
  EXPECT_EQ(Preferences(folder).GetInt("Cash"), 6);
  EXPECT_FALSE(fs::exists(elsewhere / "real.json.tmp"));
}

// Saves once, breaks the folder, saves again: the failure must be logged with the file and the OS
// error, the value must still change in memory, and the file on disk must keep the old content.
// `breakFolder` returns the operating system's words for the failure it makes. Writing in the
// caller's frame or on the store's writer thread, it is all the same once the writes are waited for.
void ExpectFailedSaveKeepsOldFile(const fs::path& folder, std::string (*breakFolder)(const fs::path&),
                                  StoreWrites writes) {
  SCOPED_TRACE(writes == StoreWrites::Background ? "on the writer thread" : "in the frame");
  Preferences prefs(folder, SystemStoreFiles(), writes);
  prefs.SetInt("Cash", 100);
  prefs.Flush();
  prefs.WaitForWrites();
  const std::string before = ReadBytes(prefs.FilePath());
  const std::string osError = breakFolder(folder);

  LogCapture capture;
  for (int frame = 0; frame < 3; ++frame) {
    prefs.SetInt("Cash", 200 + frame);
    prefs.Flush();
  }
  prefs.WaitForWrites();
  EXPECT_EQ(prefs.GetInt("Cash"), 202);
  const auto errors = LinesOfKind(capture, LogKind::Error);
  ASSERT_EQ(errors.size(), 1u) << "one line for a fault that lasts, not one per frame";
  EXPECT_NE(errors[0].text.find(prefs.FilePath().string()), std::string::npos) << errors[0].text;
  EXPECT_NE(errors[0].text.find(osError), std::string::npos) << errors[0].text;
  ASSERT_EQ(prefs.Problems().size(), 1u);
  EXPECT_EQ(prefs.Problems()[0], errors[0].text);
  EXPECT_TRUE(prefs.HasUnsavedChanges());
  EXPECT_FALSE(prefs.NothingSaved());  // the first save went through
  EXPECT_EQ(ReadBytes(prefs.FilePath()), before);
  EXPECT_EQ(Preferences(folder).GetInt("Cash"), 100);
}

// As root: the folder is bind-mounted read-only over itself where the container allows it.
void ExpectFailedSaveIntoReadOnlyMount(const fs::path& folder, StoreWrites writes) {
  static bool mounted = false;
  mounted = false;
  ExpectFailedSaveKeepsOldFile(folder, [](const fs::path& f) {
    mounted = ::mount(f.c_str(), f.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted && ::mount(nullptr, f.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
      return std::string("Read-only file system");
    if (mounted) ::umount2(f.c_str(), MNT_DETACH);
    mounted = false;
    // A container that allows no mounts: a folder where the temporary file goes fails the same way.
    fs::create_directory(f / TempName());
    return std::string("Is a directory");
  }, writes);
  if (mounted) {
    EXPECT_EQ(::umount2(folder.c_str(), MNT_DETACH), 0);
  }
}

// A read-only folder: by permissions for a plain user; root ignores those, so as root the folder
// is bind-mounted read-only over itself.
TEST_F(PreferencesTest, SaveIntoReadOnlyFolderIsLoggedAndKeepsOldFile) {
  for (const StoreWrites writes : {StoreWrites::Synchronous, StoreWrites::Background}) {
    const fs::path folder = root_ / (writes == StoreWrites::Background ? "background" : "synchronous");
    fs::create_directories(folder);
    if (::geteuid() != 0) {
      ExpectFailedSaveKeepsOldFile(folder, [](const fs::path& f) {
        fs::permissions(f, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        return std::string("Permission denied");
      }, writes);
      continue;
    }
    ExpectFailedSaveIntoReadOnlyMount(folder, writes);
  }
}

// Unlike permissions, this failure also happens for root, so it runs everywhere.
TEST_F(PreferencesTest, SaveBlockedAtTemporaryFileIsLoggedAndKeepsOldFile) {
  for (const StoreWrites writes : {StoreWrites::Synchronous, StoreWrites::Background}) {
    const fs::path folder = root_ / (writes == StoreWrites::Background ? "background" : "synchronous");
    fs::create_directories(folder);
    ExpectFailedSaveKeepsOldFile(folder, [](const fs::path& f) {
      fs::create_directory(f / TempName());
      return std::string("Is a directory");
    }, writes);
  }
}

// One value of the wrong type spoils its own key and nothing else: the key plays as unset, the
// file as it was is kept byte for byte, and the first save leaves a clean file behind it.
TEST_F(PreferencesTest, ABadValueSpoilsOnlyItsOwnKey) {
  struct Case {
    const char* name;
    const char* value;  // as written under "Volume"
    const char* shown;  // in the line that names the key
  };
  const Case cases[] = {
      {"float", "1.0", "holds 1.0,"},         {"string", "\"loud\"", "holds \"loud\","},
      {"null", "null", "holds null,"},        {"huge", "1e308", "holds 1e+308,"},
      {"boolean", "true", "holds true,"},     {"array", "[1, 2]", "holds [1,2],"},
      {"object", "{\"a\": 1}", "holds {\"a\":1},"}, {"too big", "2147483648", "holds 2147483648,"},
      {"too small", "-2147483649", "holds -2147483649,"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / std::to_string(index++);
    fs::create_directories(folder);
    const std::string content =
        std::string("{\"LevelNumber\": 13, \"Volume\": ") + c.value + ", \"PlayerCash\": 250000}\n";
    WriteBytes(folder / "prefs.json", content);
    {
      LogCapture capture;
      Preferences prefs(folder);
      EXPECT_EQ(prefs.All(), (Preferences::Values{{"LevelNumber", 13}, {"PlayerCash", 250000}}));
      ASSERT_EQ(prefs.Problems().size(), 1u);
      const std::string& line = prefs.Problems()[0];
      EXPECT_NE(line.find("key \"Volume\" " + std::string(c.shown) + " not a 32-bit integer; playing it as unset"), std::string::npos)
          << line;
      EXPECT_NE(line.find((folder / "prefs.json.damaged").string()), std::string::npos) << line;
      EXPECT_EQ(LinesOfKind(capture, LogKind::Warning).size(), 1u);
      EXPECT_EQ(ReadBytes(folder / "prefs.json.damaged"), content);
    }
    Preferences reopened(folder);
    EXPECT_EQ(reopened.Problems(), std::vector<std::string>{});
    EXPECT_EQ(reopened.All(), (Preferences::Values{{"LevelNumber", 13}, {"PlayerCash", 250000}}));
    EXPECT_FALSE(fs::exists(folder / "prefs.json.damaged.1")) << "one copy of one damage";
  }
}

TEST_F(PreferencesTest, ManyBadKeysAreToldInAFewLines) {
  std::string content = "{\"Cash\": 5";
  for (int i = 0; i < 20; ++i) content += ", \"Bad" + std::to_string(i) + "\": 0.5";
  WriteBytes(root_ / "prefs.json", content + "}");
  Preferences prefs(root_);
  EXPECT_EQ(prefs.All(), (Preferences::Values{{"Cash", 5}}));
  ASSERT_EQ(prefs.Problems().size(), 9u);
  EXPECT_NE(prefs.Problems()[8].find("12 more keys hold values that are not 32-bit integers"), std::string::npos)
      << prefs.Problems()[8];
}

// Nesting is counted while the file is read: a file deeper than a store may be is damaged and set
// aside, however deep it goes, and one just inside the limit is an ordinary bad value.
TEST_F(PreferencesTest, NestingPastTheLimitIsADamagedStore) {
  struct Case {
    size_t arrays;  // nested under "Deep", inside the store's own object
    bool damaged;
  };
  const Case cases[] = {{Preferences::kMaxDepth - 1, false}, {Preferences::kMaxDepth, true}, {60000, true}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrays);
    const fs::path folder = root_ / std::to_string(index++);
    fs::create_directories(folder);
    const std::string content = "{\"Cash\": 5, \"Deep\": " + std::string(c.arrays, '[') + std::string(c.arrays, ']') + "}";
    WriteBytes(folder / "prefs.json", content);
    LogCapture capture;
    Preferences prefs(folder);
    ASSERT_EQ(prefs.Problems().size(), 1u);
    EXPECT_EQ(prefs.HasKey("Cash"), !c.damaged);
    EXPECT_EQ(fs::exists(folder / "prefs.json"), !c.damaged);
    EXPECT_EQ(ReadBytes(folder / "prefs.json.damaged"), content);
    if (c.damaged) {
      EXPECT_NE(prefs.Problems()[0].find("nests deeper than 256 levels"), std::string::npos) << prefs.Problems()[0];
    }
  }
}

// Whatever bytes the file holds, every line about it is well-formed UTF-8 (a report may put it
// into JSON), and a long value is cut between two characters.
TEST_F(PreferencesTest, ProblemLinesAreValidUtf8) {
  std::string twoByte;
  for (int i = 0; i < 40; ++i) twoByte += "\xC3\xA9";  // é
  const std::string cases[] = {
      "{\"A\": 1, \"B\": \"" + twoByte + "\"}",
      "{\"A\": 1, \"x" + twoByte + "\": true}",
      "{\"A\": 1, \"B\": [\"x" + twoByte + "\"]}",
      "{\"A\": \"\xFF\xFE\"}",
      "{\"A\": 1\xC3}",
      "\xE2\x82",
  };
  int index = 0;
  for (const std::string& content : cases) {
    SCOPED_TRACE(index);
    const fs::path folder = root_ / std::to_string(index++);
    fs::create_directories(folder);
    WriteBytes(folder / "prefs.json", content);
    LogCapture capture;
    Preferences prefs(folder);
    ASSERT_FALSE(prefs.Problems().empty());
    for (const std::string& line : prefs.Problems()) {
      EXPECT_NO_THROW((void)nlohmann::json(line).dump()) << line;
      // A file of well-formed text is shown without a replaced byte, however its value is cut.
      if (index <= 3) {
        EXPECT_EQ(line.find("\xEF\xBF\xBD"), std::string::npos) << line;
      }
    }
  }
}

// What the store could not read back it does not write: the file on disk keeps its content and
// the refusal is told once, with the limit.
TEST_F(PreferencesTest, ContentPastTheReadLimitIsNeverSaved) {
  LogCapture capture;
  Preferences prefs(root_);
  prefs.SetInt("Cash", 5);
  prefs.Flush();
  const std::string before = ReadBytes(prefs.FilePath());
  for (int i = 0; i < 20000; ++i) prefs.SetInt("SomeRatherLongSettingNameForTheStore_" + std::to_string(i), i);
  prefs.Flush();
  ASSERT_EQ(prefs.Problems().size(), 1u);
  EXPECT_NE(prefs.Problems()[0].find("more than the 1048576 bytes a store may hold; nothing saved"), std::string::npos)
      << prefs.Problems()[0];
  EXPECT_EQ(prefs.SaveProblem(), prefs.Problems()[0]);
  EXPECT_TRUE(prefs.HasUnsavedChanges());
  EXPECT_EQ(ReadBytes(prefs.FilePath()), before);
}

// A second store on a file that one holds, in this process or another, reads it, says so and
// touches nothing on disk: no save, no set-aside, no removal of the other's temporary file.
TEST_F(PreferencesTest, ASecondGameOnAHeldStoreReadsButNeverWrites) {
  LogCapture capture;
  std::optional<Preferences> first(std::in_place, root_);
  first->SetInt("Cash", 100);
  first->Flush();
  const fs::path othersTemp = root_ / "prefs.json.99999.tmp";
  WriteBytes(othersTemp, "half a save");
  {
    Preferences second(root_);
    EXPECT_EQ(second.GetInt("Cash"), 100);
    ASSERT_EQ(second.Problems().size(), 1u);
    EXPECT_NE(second.Problems()[0].find("another game is using this store; playing without saving"), std::string::npos)
        << second.Problems()[0];
    second.SetInt("Cash", 7);
    second.Flush();
    EXPECT_TRUE(second.NothingSaved());
    EXPECT_EQ(second.SaveProblem(), second.Problems()[0]);
  }
  EXPECT_EQ(ReadBytes(root_ / "prefs.json"), "{\n  \"Cash\": 100\n}\n");
  EXPECT_TRUE(fs::exists(othersTemp));

  WriteBytes(root_ / "prefs.json", "not json");  // damaged while the first game holds it
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Preferences other(root_);
    const auto& lines = other.Problems();
    const bool told = lines.size() == 2 && lines[0].find("another game is using this store") != std::string::npos &&
                      lines[1].find("is damaged") != std::string::npos && lines[1].find("left as it is") != std::string::npos;
    ::_exit(told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process was not told";
  EXPECT_EQ(ReadBytes(root_ / "prefs.json"), "not json");
  EXPECT_FALSE(fs::exists(root_ / "prefs.json.damaged"));

  // Once the first game is gone the store is anyone's, and what unfinished saves left is cleared.
  WriteBytes(root_ / "prefs.json", "{\"Cash\": 100}");
  first.reset();
  WriteBytes(root_ / "prefs.json.tmp", "an older game's");
  WriteBytes(root_ / "prefs.json.x1.tmp", "not a save of ours");
  Preferences next(root_);
  EXPECT_TRUE(next.Problems().empty());
  EXPECT_FALSE(fs::exists(othersTemp));
  EXPECT_FALSE(fs::exists(root_ / "prefs.json.tmp"));
  EXPECT_TRUE(fs::exists(root_ / "prefs.json.x1.tmp"));
  next.SetInt("Cash", 8);
  next.Flush();
  EXPECT_EQ(next.GetInt("Cash"), 8);
  EXPECT_FALSE(next.HasUnsavedChanges());
}

TEST_F(PreferencesTest, DefaultFolderFollowsEnvironment) {
  struct Case {
    const char* prefsDir;
    const char* xdgDataHome;
    const char* home;
    fs::path expected;
  };
  const Case cases[] = {
      {"/p", "/x", "/h", "/p"},
      {"", "/x", "/h", "/x/battle"},
      {nullptr, "/x", "/h", "/x/battle"},
      {nullptr, "", "/h", "/h/.local/share/battle"},
      {nullptr, nullptr, "/h", "/h/.local/share/battle"},
      {nullptr, nullptr, "", ".battle-prefs"},
      {nullptr, nullptr, nullptr, ".battle-prefs"},
  };
  const char* names[] = {"BATTLE_PREFS_DIR", "XDG_DATA_HOME", "HOME"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* v = std::getenv(names[i])) saved[i] = v;
  }
  auto set = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    set(names[0], c.prefsDir);
    set(names[1], c.xdgDataHome);
    set(names[2], c.home);
    EXPECT_EQ(DefaultPreferencesFolder(), c.expected)
        << "BATTLE_PREFS_DIR=" << (c.prefsDir ? c.prefsDir : "(unset)")
        << " XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)")
        << " HOME=" << (c.home ? c.home : "(unset)");
  }
  for (int i = 0; i < 3; ++i) set(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

}  // namespace
}  // namespace engine
