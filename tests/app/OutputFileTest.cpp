/*
 * Tests writing a command's output with app::WriteOutputFile, and what app::CheckOutputTarget says
 * beforehand, on real files, links, pipes and sockets in temporary folders. Both calls return the
 * problem as text, empty when there is none. The table test builds a target, asks the check, then
 * writes and compares the two answers, so the check must come first, while the target is still as
 * built. The later tests cover a link lying at a temporary-looking name, permissions across a
 * replacement, and the preferences store under its several names.
 */
#include "app/OutputFile.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;
using testing_support::TempDir;

// A file that cannot be opened reads as an empty string, so a comparison with "new" fails when
// nothing was written.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unnamed stream closes at the end of the statement, so the text is in the file before the
// next step looks at it.
void Put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// No temporary file of a writer stays behind, whatever became of the write.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> found;
  // Goes through the folder's direct entries without descending. A name such as r.json.part
  // counts, since its extension is the part from the last dot.
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".part") found.push_back(e.path().filename().string());
  return found;
}

// Every kind of thing a command's output may be named after. `made` builds it in the folder and
// returns the name to write; `after` says what must hold afterwards.
TEST(OutputFile, ReplacesOnlyRegularFilesAndWritesThroughLinks) {
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path&)> made;
    const char* refusal;  // nullptr: written
    std::function<void(const fs::path&)> after;
  };
  // symlink_status does not follow links, so a link leading to a FIFO would not pass for one.
  const auto isFifo = [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); };
  const Case cases[] = {
      {"a regular file", [](const fs::path& d) { Put(d / "r.json", "old"); return d / "r.json"; }, nullptr,
       [](const fs::path& d) { EXPECT_EQ(Read(d / "r.json"), "new"); }},
      {"a missing file", [](const fs::path& d) { return d / "r.json"; }, nullptr,
       [](const fs::path& d) { EXPECT_EQ(Read(d / "r.json"), "new"); }},
      {"a link to a file",
       [](const fs::path& d) {
         fs::create_directory(d / "real");
         Put(d / "real" / "r.json", "old");
         // A relative link target is resolved from the link's own folder, so this reaches
         // real/r.json in the temporary folder whatever the working directory is.
         fs::create_symlink("real/r.json", d / "link");
         return d / "link";
       },
       nullptr,
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "link")) << "the link stays a link";
         EXPECT_EQ(Read(d / "real" / "r.json"), "new");
       }},
      {"a link to a link to a missing file",
       [](const fs::path& d) {
         fs::create_symlink(d / "r.json", d / "first");
         // The chain runs link, first, r.json, and r.json does not exist yet: the write has to
         // create it at the far end and leave both links in place.
         fs::create_symlink("first", d / "link");
         return d / "link";
       },
       nullptr,
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "first") && fs::is_symlink(d / "link"));
         EXPECT_EQ(Read(d / "r.json"), "new");
       }},
      {"/dev/full", [](const fs::path&) { return fs::path("/dev/full"); }, "/dev/full is a device, not a regular file",
       [](const fs::path&) { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
      {"a link to a device",
       [](const fs::path& d) {
         fs::create_symlink("/dev/null", d / "link");
         return d / "link";
       },
       "link (a link to /dev/null) is a device, not a regular file",
       [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "link")); }},
      {"a FIFO",
       [](const fs::path& d) {
         // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
         // lambda must return a path.
         EXPECT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
         return d / "pipe";
       },
       "pipe is a FIFO (named pipe), not a regular file", [&](const fs::path& d) { EXPECT_TRUE(isFifo(d / "pipe")); }},
      {"a socket",
       [](const fs::path& d) {
         const fs::path at = d / "sock";
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // string::copy adds no terminator. The address was zeroed and at most size - 1 characters
         // are copied, so the last byte stays zero.
         at.string().copy(addr.sun_path, sizeof addr.sun_path - 1);
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         // bind creates the entry in the folder, and closing the descriptor does not remove it, so
         // a socket is still there to be refused.
         EXPECT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
         ::close(s);
         return at;
       },
       "sock is a socket, not a regular file", [](const fs::path& d) { EXPECT_TRUE(fs::is_socket(d / "sock")); }},
      {"a folder",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         return d / "sub";
       },
       "sub is a folder, not a regular file", [](const fs::path& d) { EXPECT_TRUE(fs::is_empty(d / "sub")); }},
      {"a link to a folder",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         fs::create_symlink("sub", d / "link");
         return d / "link";
       },
       "(a link to", [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "link") && fs::is_empty(d / "sub")); }},
      {"a loop of links",
       [](const fs::path& d) {
         // a leads to b and b back to a, so following either never arrives at a file. The later
         // is_symlink looks at the link itself and does not run into the loop.
         fs::create_symlink("b", d / "a");
         fs::create_symlink("a", d / "b");
         return d / "a";
       },
       "is a loop of symbolic links", [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "a")); }},
      {"a missing folder", [](const fs::path& d) { return d / "gone" / "r.json"; }, "no folder ",
       [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "gone")) << "no folder is made"; }},
      {"a file in place of a folder",
       [](const fs::path& d) {
         Put(d / "plain", "old");
         return d / "plain" / "r.json";
       },
       "plain", [](const fs::path& d) { EXPECT_EQ(Read(d / "plain"), "old"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case lets the cases reuse names such as link and sub.
    TempDir dir;
    const fs::path target = c.made(dir.path);
    const std::string checked = app::CheckOutputTarget(target);
    const std::string problem = app::WriteOutputFile(target, "new");
    EXPECT_EQ(checked, problem) << "the check up front says what the write finds";
    if (c.refusal) {
      // Searches for a piece of the message, since the full text can hold the temporary folder's
      // path, which differs between runs.
      EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
      EXPECT_EQ(problem.find('\n'), std::string::npos);
    } else {
      EXPECT_EQ(problem, "");
    }
    // Runs for refused targets too, where it shows that what was there has survived.
    c.after(dir.path);
    EXPECT_TRUE(Leftovers(dir.path).empty());
  }
}

// The old writer used one fixed temporary name, so a link left at that name by someone else
// carried the write to any file it pointed at.
TEST(OutputFile, TemporaryFilesAreTheWritersOwn) {
  TempDir dir;
  Put(dir.path / "victim", "keep");
  fs::create_symlink(dir.path / "victim", dir.path / "r.json.part");
  ASSERT_EQ(app::WriteOutputFile(dir.path / "r.json", "new"), "");
  // The first write creates r.json and the second replaces it, so both ways are tried with the
  // link lying beside them.
  ASSERT_EQ(app::WriteOutputFile(dir.path / "r.json", "newer"), "");
  EXPECT_EQ(Read(dir.path / "r.json"), "newer");
  EXPECT_EQ(Read(dir.path / "victim"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir.path / "r.json.part"));
}

TEST(OutputFile, AReplacedFileKeepsItsPermissions) {
  TempDir dir;
  Put(dir.path / "r.json", "old");
  fs::permissions(dir.path / "r.json", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(app::WriteOutputFile(dir.path / "r.json", "new"), "");
  // The mask keeps the nine read, write and execute bits, so the comparison is with 0600 exactly.
  EXPECT_EQ(fs::status(dir.path / "r.json").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The store's file is refused by any name that reaches it, before it exists too (a run saves it
// at its end, and a replay written after would replace it).
TEST(OutputFile, ThePreferencesStoreIsNeverAnOutput) {
  TempDir dir;
  const fs::path store = dir.path / "prefs" / "prefs.json";
  fs::create_directory(dir.path / "prefs");
  const auto refused = [&](const fs::path& file) {
    return app::CheckOutputTarget(file, store).find("is the preferences store") != std::string::npos;
  };
  EXPECT_TRUE(refused(store)) << "not there yet";
  // Names the same file in other words: comparing the paths as text would not match them.
  EXPECT_TRUE(refused(dir.path / "prefs" / ".." / "prefs" / "prefs.json"));
  Put(store, "{}\n");
  fs::create_symlink(store, dir.path / "link");
  // A hard link needs an existing file, hence after Put. It has no target to follow, so resolving
  // paths does not lead from it to the store; the two names share one file.
  fs::create_hard_link(store, dir.path / "hard");
  EXPECT_TRUE(refused(store));
  EXPECT_TRUE(refused(dir.path / "link"));
  EXPECT_TRUE(refused(dir.path / "hard"));
  // The refusal is for the store's file, not for its folder: a neighbour may be written.
  EXPECT_FALSE(refused(dir.path / "prefs" / "other.json"));
  // A store that is itself a link guards what it links to.
  Put(dir.path / "real.json", "{}\n");
  // The old store has to go first, as create_symlink fails on a name already taken.
  fs::remove(store);
  fs::create_symlink(dir.path / "real.json", store);
  EXPECT_TRUE(refused(dir.path / "real.json"));
  EXPECT_EQ(app::CheckOutputTarget(store, store), store.string() + " is the preferences store; it is not overwritten");
}

}  // namespace
