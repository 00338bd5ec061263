#include "platform/Preferences.h"

#include "platform/JsonInput.h"
#include "platform/TypeInfo.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#ifndef __EMSCRIPTEN__
#include <sys/file.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#endif
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#endif

namespace engine {
namespace fs = std::filesystem;

namespace {

std::atomic<Preferences::CrashPoint> gCrashPoint{Preferences::CrashPoint::None};

constexpr const char* kFileName = kPreferencesFileName;

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

// Each process saves through a temporary file of its own: two games on one folder never write,
// rename or remove each other's.
// Where a damaged store's text is kept: the first free of ".damaged", ".damaged.1", ... beside it,
// so an earlier copy is never overwritten.
fs::path FreeDamagedName(StoreFiles& files, const fs::path& target) {
  fs::path aside = WithSuffix(target, ".damaged");
  for (int n = 1; files.Exists(aside); ++n) aside = WithSuffix(target, ".damaged." + std::to_string(n));
  return aside;
}

fs::path TempFileOf(const fs::path& target) { return WithSuffix(target, "." + std::to_string(::getpid()) + ".tmp"); }

// True for "<name>.<digits>.tmp" (a temporary file of some process) and "<name>.tmp" (of an older game).
bool IsTempFileOf(std::string_view entry, std::string_view name) {
  if (entry.size() <= name.size() + 4 || entry.substr(0, name.size()) != name) return false;
  std::string_view rest = entry.substr(name.size());
  if (rest.substr(rest.size() - 4) != ".tmp") return false;
  rest = rest.substr(0, rest.size() - 4);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '.') return false;
  for (const char c : rest.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

// The text with every byte that is not part of a well-formed UTF-8 character replaced by U+FFFD,
// so a line about the file can go into any JSON report.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (b < 0x80) length = 1;
    else if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // no overlong forms
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    }
    bool ok = length > 0 && i + length <= text.size();
    for (size_t k = 1; ok && k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      ok = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    }
    if (ok) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// The store's files through the operating system. Opens never block (a FIFO in place of the
// file would wait for a writer for ever) and never make a terminal ours.
class SystemFiles final : public StoreFiles {
 public:
  std::string Read(const fs::path& file, size_t limit, std::string& out, Kind& kind) override {
    kind = Kind::Missing;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return {};
      kind = Kind::Other;
      return "cannot open " + file.string() + ": " + ErrnoText(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      kind = Kind::Other;
      return "cannot read " + file.string() + ": " + ErrnoText(err);
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      kind = Kind::Other;
      return file.string() + " is not a regular file";
    }
    kind = Kind::Regular;
    if (static_cast<uint64_t>(st.st_size) > limit) {
      ::close(fd);
      return file.string() + " is larger than " + std::to_string(limit) + " bytes";
    }
    out.clear();
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        ::close(fd);
        return "cannot read " + file.string() + ": " + ErrnoText(err);
      }
      if (n == 0) break;
      // The size may grow while we read; never read past the limit.
      if (out.size() + static_cast<size_t>(n) > limit) {
        ::close(fd);
        return file.string() + " is larger than " + std::to_string(limit) + " bytes";
      }
      out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return {};
  }

  std::string Create(const fs::path& file, int& handle) override {
    handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (handle < 0) return "cannot create " + file.string() + ": " + ErrnoText(errno);
    paths_[handle] = file;
    return {};
  }

  std::string Write(int handle, std::string_view bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return "cannot write " + PathOf(handle) + ": " + ErrnoText(errno);
      }
      if (n == 0) return "cannot write " + PathOf(handle) + ": " + ErrnoText(ENOSPC);
      done += static_cast<size_t>(n);
    }
    return {};
  }

  std::string Sync(int handle) override {
    if (::fsync(handle) != 0) return "cannot sync " + PathOf(handle) + ": " + ErrnoText(errno);
    return {};
  }

  std::string Close(int handle) override {
    const std::string path = PathOf(handle);
    paths_.erase(handle);
    // Some file systems only report a failed write back at close.
    if (::close(handle) != 0) return "cannot close " + path + ": " + ErrnoText(errno);
    return {};
  }

  std::string Rename(const fs::path& from, const fs::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0)
      return "cannot rename " + from.string() + " to " + to.string() + ": " + ErrnoText(errno);
    return {};
  }

  std::string SyncFolder(const fs::path& folder) override {
#ifdef __EMSCRIPTEN__
    // The browser file systems persist through FS.syncfs; directory handles cannot be synced.
    (void)folder;
    return {};
#else
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "cannot open folder " + dir.string() + ": " + ErrnoText(errno);
    std::string problem;
    // EINVAL: this file system has nothing to sync for directories; the rename is as durable as it gets.
    if (::fsync(fd) != 0 && errno != EINVAL) problem = "cannot sync folder " + dir.string() + ": " + ErrnoText(errno);
    ::close(fd);
    return problem;
#endif
  }

  bool Remove(const fs::path& file) override { return ::unlink(file.c_str()) == 0; }

  bool Exists(const fs::path& file) override {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
  }

  fs::path Resolve(const fs::path& file) override {
    fs::path at = file;
    // A chain of links ends somewhere; a loop is cut off and reads as what it is.
    for (int hops = 0; hops < 16; ++hops) {
      std::error_code ec;
      if (!fs::is_symlink(at, ec)) return at;
      const fs::path to = fs::read_symlink(at, ec);
      if (ec) return at;
      at = to.is_absolute() ? to : at.parent_path() / to;
    }
    return at;
  }

  std::string CreateFolders(const fs::path& folder) override {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return ec ? "cannot create folder " + folder.string() + ": " + ec.message() : std::string();
  }

  LockState Lock(const fs::path& lockFile, int& handle, std::string& problem) override {
    handle = -1;
    problem.clear();
#ifdef __EMSCRIPTEN__
    // One page, one game: the browser's files have no locks and need none.
    (void)lockFile;
    return LockState::Held;
#else
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
      problem = "cannot open " + lockFile.string() + ": " + ErrnoText(errno);
      return LockState::Failed;
    }
    int result = 0;
    do result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return LockState::Busy;
      problem = "cannot lock " + lockFile.string() + ": " + ErrnoText(err);
      return LockState::Failed;
    }
    handle = fd;
    return LockState::Held;
#endif
  }

  void Unlock(int handle) override {
    if (handle >= 0) ::close(handle);  // closing the only descriptor releases the lock
  }

  std::vector<std::string> List(const fs::path& folder) override {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
      names.push_back(it->path().filename().string());
    return names;
  }

 private:
  std::string PathOf(int handle) const {
    const auto it = paths_.find(handle);
    return it == paths_.end() ? std::string("(closed file)") : it->second.string();
  }
  std::map<int, fs::path> paths_;
};

// A value as a message shows it: compact, and cut short between two characters, never inside one.
std::string Shortened(const Json& value) {
  constexpr size_t kMax = 40;
  std::string text = ValidUtf8(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (text.size() <= kMax) return text;
  size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

// Fills `out` from the file's text. Returns what is wrong with the file as a whole, or "" when it
// is a store; `badKeys` gets one line for each key whose value is no 32-bit integer (left out of `out`).
// The reader stops at the first array or object nested deeper than a store may be, before a
// hostile file can build a tree that takes the stack to walk.
std::string ParseStore(const std::string& text, Preferences::Values& out, std::vector<std::string>& badKeys) {
  Json doc;
  try {
    JsonReadOptions limits;
    limits.maxDepth = Preferences::kMaxDepth;
    doc = ParseJson(text, limits);
  } catch (const JsonSyntaxError& e) {
    return e.what();
  }
  if (!doc.is_object()) return std::string("expected a JSON object, found ") + doc.type_name();

  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  for (const auto& [key, value] : doc.items()) {
    bool fits = false;
    if (value.is_number_unsigned()) {
      fits = value.get<uint64_t>() <= static_cast<uint64_t>(kMax);
    } else if (value.is_number_integer()) {
      const auto v = value.get<int64_t>();
      fits = v >= kMin && v <= kMax;
    }
    if (!fits) {
      badKeys.push_back("key " + Shortened(Json(key)) + " holds " + Shortened(value) + ", not a 32-bit integer");
      continue;
    }
    out.emplace(key, static_cast<int32_t>(value.get<int64_t>()));
  }
  return {};
}

// The line a failed save logs and tells the player.
std::string CouldNotSave(const fs::path& file, const std::string& why) {
  return "Could not save preferences to " + file.string() + ": " + why;
}

}  // namespace

std::shared_ptr<StoreFiles> SystemStoreFiles() { return std::make_shared<SystemFiles>(); }

// What one durable write came to, taken in on the frame's thread.
struct Preferences::SaveOutcome {
  uint64_t change = 0;  // the change count of the content it wrote
  bool saved = false;   // the new content is under the store's name
  std::string problem;  // saved: a later step that failed (the folder sync); else the line for the player
  std::string crash;    // the crash hook fired: what the simulated death says
};

#ifndef __EMSCRIPTEN__
// The store's writer thread. The frame hands it snapshots and it writes them one at a time; a
// snapshot not yet started is replaced by a later one, so what it writes next is always the
// latest content. It keeps the outcomes until the frame takes them, and touches nothing of the
// store but what it was given.
class Preferences::Writer {
 public:
  Writer(std::shared_ptr<StoreFiles> files, fs::path file, fs::path target)
      : files_(std::move(files)), file_(std::move(file)), target_(std::move(target)), thread_([this] { Run(); }) {}

  // Writes what it holds, then ends.
  ~Writer() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Hand(Values values, uint64_t change) {
    std::optional<Job> replaced;  // freed outside the lock
    {
      const std::lock_guard lock(mutex_);
      if (next_) replaced = std::move(next_);
      next_ = Job{std::move(values), change};
    }
    wake_.notify_one();
  }

  std::vector<SaveOutcome> Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
  }

  std::vector<SaveOutcome> Wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !next_ && !busy_; });
    return std::exchange(done_, {});
  }

 private:
  struct Job {
    Values values;
    uint64_t change = 0;
  };
  static constexpr int kNiceness = 19;  // the lowest priority there is

  void Run() {
#ifdef __linux__
    // The frame comes first: where both want the same core, the writer takes what the frame leaves
    // (snapshots coalesce meanwhile). On Linux the niceness of a thread is its own.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kNiceness);
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return next_.has_value() || stop_; });
      if (!next_) return;
      std::optional<Job> job = std::move(next_);
      next_.reset();
      if (dead_) {  // the store "crashed": it writes nothing more
        idle_.notify_all();
        continue;
      }
      busy_ = true;
      lock.unlock();
      SaveOutcome outcome;
      try {
        outcome = Preferences::Write(*files_, file_, target_, job->values, job->change);
      } catch (const std::exception& e) {
        outcome.change = job->change;
        outcome.problem = CouldNotSave(file_, e.what());
      }
      job.reset();
      lock.lock();
      busy_ = false;
      if (!outcome.crash.empty()) dead_ = true;
      done_.push_back(std::move(outcome));
      idle_.notify_all();
    }
  }

  const std::shared_ptr<StoreFiles> files_;
  const fs::path file_, target_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::optional<Job> next_;
  bool busy_ = false;  // a write is under way
  bool stop_ = false;
  bool dead_ = false;
  std::vector<SaveOutcome> done_;  // at most the writes finished between two flushes
  std::thread thread_;             // last: it starts once everything above exists
};
#else
// The browser build writes in the frame; this is never made.
class Preferences::Writer {};
#endif

Preferences::Preferences(fs::path folder, std::shared_ptr<StoreFiles> files, StoreWrites writes)
    : files_(std::move(files)), folder_(std::move(folder)), file_(folder_ / kFileName), target_(file_), writes_(writes) {
#ifdef __EMSCRIPTEN__
  // No thread to write on: its files live in memory, and the page writes a deferred store itself.
  if (writes_ == StoreWrites::Background) writes_ = StoreWrites::Synchronous;
#endif
  Load();
}

Preferences::~Preferences() {
  try {
    WaitForWrites();
    if (dirty_) {
      pending_ = true;  // a write that failed is tried once more
      Flush();
      WaitForWrites();
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("Could not save preferences on closing: ") + e.what());
  }
  writer_.reset();
  files_->Unlock(lockHandle_);  // last: no write of ours is under way any more
}

void Preferences::SetCrashPointForTesting(CrashPoint point) { gCrashPoint = point; }

int32_t Preferences::GetInt(std::string_view key, int32_t defaultValue) const {
  const auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::SetInt(std::string_view key, int32_t value) {
  const auto it = values_.find(key);
  if (it != values_.end()) {
    if (it->second == value) return;
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  ++change_;
  dirty_ = pending_ = true;
}

void Preferences::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  ++change_;
  dirty_ = pending_ = true;
}

void Preferences::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  ++change_;
  dirty_ = pending_ = true;
}

void Preferences::Flush() {
  TakeOutcomes();
  if (!pending_) return;
  pending_ = false;
  Save();
}

void Preferences::WriteDeferred() {
  if (!deferred_) return;
  deferred_ = false;
  // The content now: a change made after the flush is in it too, and is flushed again later.
  Apply(Write(*files_, file_, target_, values_, change_));
}

void Preferences::WaitForWrites() {
  WriteDeferred();
#ifndef __EMSCRIPTEN__
  if (!writer_) return;
  for (const SaveOutcome& outcome : writer_->Wait()) Apply(outcome);
#endif
}

void Preferences::TakeOutcomes() {
#ifndef __EMSCRIPTEN__
  if (!writer_) return;
  for (const SaveOutcome& outcome : writer_->Take()) Apply(outcome);
#endif
}

void Preferences::Problem(const std::string& text) {
  if (problems_.size() < 16) problems_.push_back(ValidUtf8(text));  // a broken disk must not fill memory
}

void Preferences::NoSaving(const std::string& line) {
  saveEnabled_ = false;
  noSaveReason_ = ValidUtf8(line);
}

void Preferences::TakeLock() {
  std::string problem;
  const fs::path lockFile = WithSuffix(target_, ".lock");
  switch (files_->Lock(lockFile, lockHandle_, problem)) {
    case StoreFiles::LockState::Held:
      return;
    case StoreFiles::LockState::Busy: {
      otherGame_ = true;
      const std::string line = "Preferences file " + file_.string() +
                               ": another game is using this store; playing without saving, and leaving the file as it is";
      Log::Warning(line);
      Problem(line);
      NoSaving(line);
      return;
    }
    case StoreFiles::LockState::Failed:
      // A folder we cannot write to fails the saves as well, and they are told; a file system
      // without locks still saves safely one game at a time.
      Log::Warning("Preferences: " + problem + "; going on without the lock");
      return;
  }
}

void Preferences::RemoveLeftovers() {
  // With the lock held no other game is saving: a temporary file left here is from a game that
  // died mid-save, and the real file still holds the last good content.
  std::vector<fs::path> leftovers{TempFileOf(target_), WithSuffix(target_, ".tmp")};
  const std::string name = target_.filename().string();
  for (const std::string& entry : files_->List(target_.parent_path()))
    if (IsTempFileOf(entry, name)) leftovers.push_back(target_.parent_path() / entry);
  for (const fs::path& tmp : leftovers)
    if (files_->Remove(tmp)) Log::Info("Removed unfinished preferences save " + tmp.string());
}

// Keeps the file as it was before the keys it spoils are dropped from it by the next save.
void Preferences::KeepBadKeys(const std::string& text, const std::vector<std::string>& badKeys) {
  constexpr size_t kLinesTold = 8;  // a file with thousands of bad keys says so in a few lines
  std::string kept;
  if (!otherGame_) {
    const fs::path aside = FreeDamagedName(*files_, target_);
    int handle = -1;
    std::string problem = files_->Create(aside, handle);
    if (problem.empty()) {
      problem = files_->Write(handle, text);
      if (problem.empty()) problem = files_->Sync(handle);
      const std::string closed = files_->Close(handle);
      if (problem.empty()) problem = closed;
      if (problem.empty()) problem = files_->SyncFolder(aside.parent_path());
    }
    if (!problem.empty()) {
      // Saving now would lose the bad values for good: the file stays as it is.
      const std::string line = "Preferences file " + file_.string() + ": " + badKeys.front() +
                               ", and no copy of the file can be kept (" + problem + "); not saving changes";
      Log::Error(line);
      Problem(line);
      NoSaving(line);
      return;
    }
    kept = " (the file as it was is kept as " + aside.string() + ")";
    // Written at the first flush, so the next start finds a clean file and makes no second copy.
    ++change_;
    dirty_ = pending_ = true;
  }
  for (size_t i = 0; i < badKeys.size() && i < kLinesTold; ++i) {
    const std::string line = "Preferences file " + file_.string() + ": " + badKeys[i] + "; playing it as unset" + kept;
    Log::Warning(line);
    Problem(line);
  }
  if (badKeys.size() > kLinesTold) {
    const std::string line = "Preferences file " + file_.string() + ": " + std::to_string(badKeys.size() - kLinesTold) +
                             " more keys hold values that are not 32-bit integers; playing them as unset" + kept;
    Log::Warning(line);
    Problem(line);
  }
}

void Preferences::Load() {
  if (!folder_.empty())
    if (const std::string problem = files_->CreateFolders(folder_); !problem.empty()) Log::Error("Preferences: " + problem);

  target_ = files_->Resolve(file_);
  if (target_ != file_) Log::Info("Preferences file " + file_.string() + " is a link; reading and writing " + target_.string());

  TakeLock();
  if (!otherGame_) RemoveLeftovers();

  std::string text;
  StoreFiles::Kind kind = StoreFiles::Kind::Missing;
  const std::string readProblem = files_->Read(target_, kMaxFileBytes, text, kind);
  if (kind == StoreFiles::Kind::Missing) return;
  if (!readProblem.empty()) {
    const std::string line = "Cannot read preferences file " + file_.string() + " (" + readProblem +
                             "); starting empty and not saving changes, so it is left as it is";
    Log::Error(line);
    Problem(line);
    NoSaving(line);
    return;
  }

  Values loaded;
  std::vector<std::string> badKeys;
  const std::string problem = ParseStore(text, loaded, badKeys);
  if (problem.empty()) {
    values_ = std::move(loaded);
    if (!badKeys.empty()) KeepBadKeys(text, badKeys);
    return;
  }
  if (otherGame_) {
    // The game that holds the store decides what becomes of it.
    const std::string line = "Preferences file " + file_.string() + " is damaged (" + problem +
                             "); another game is using this store, so it is left as it is; starting with empty preferences";
    Log::Warning(line);
    Problem(line);
    return;
  }

  // Never drop a damaged file: it may be recoverable by hand. Earlier damaged copies are kept too.
  const fs::path aside = FreeDamagedName(*files_, target_);
  if (const std::string moveProblem = files_->Rename(target_, aside); !moveProblem.empty()) {
    const std::string line = "Preferences file " + file_.string() + " is damaged (" + problem + ") and " + moveProblem +
                             "; starting empty and not saving changes";
    Log::Error(line);
    Problem(line);
    NoSaving(line);
    return;
  }
  const std::string syncProblem = files_->SyncFolder(target_.parent_path());
  if (!syncProblem.empty()) Log::Error("Preferences: " + syncProblem);
  const std::string line = "Preferences file " + file_.string() + " is damaged (" + problem + "); moved it to " +
                           aside.string() + " and starting with empty preferences";
  Log::Warning(line);
  Problem(line);
}

void Preferences::Save() {
  if (!saveEnabled_) return;
  if (writes_ == StoreWrites::Deferred) {
    deferred_ = true;  // no copy of the content: the write takes the latest
    return;
  }
#ifndef __EMSCRIPTEN__
  if (writes_ == StoreWrites::Background) {
    if (!writer_) {
      try {
        writer_ = std::make_unique<Writer>(files_, file_, target_);
      } catch (const std::system_error& e) {
        // No thread to be had: the store still works, waiting for the disk in the frame.
        Log::Error(std::string("Preferences: no writer thread (") + e.what() + "); writing in the frame");
        writes_ = StoreWrites::Synchronous;
      }
    }
    if (writer_) {
      writer_->Hand(values_, change_);
      return;
    }
  }
#endif
  Apply(Write(*files_, file_, target_, values_, change_));
}

void Preferences::Apply(const SaveOutcome& outcome) {
  if (!outcome.crash.empty()) {
    NoSaving(outcome.crash);  // this store's process is "dead": it writes nothing more
    throw PreferencesCrash(outcome.crash);
  }
  if (outcome.saved) {
    // A folder that cannot be synced still has the new file under the store's name.
    if (!outcome.problem.empty()) Log::Error("Preferences: " + outcome.problem);
    if (outcome.change == change_) dirty_ = false;  // else a later change is still to be written
    ++savesDone_;
    lastSaveProblem_.clear();
    return;
  }
  // A full disk fails every frame with a change: say it once until it heals.
  if (outcome.problem != lastSaveProblem_) {
    Log::Error(outcome.problem);
    Problem(outcome.problem);
  }
  lastSaveProblem_ = outcome.problem;
}

Preferences::SaveOutcome Preferences::Write(StoreFiles& files, const fs::path& file, const fs::path& target,
                                            const Values& values, uint64_t change) {
  SaveOutcome outcome;
  outcome.change = change;
  std::string text;
  try {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values) doc[key] = value;
    text = doc.dump(2) + "\n";  // The object type is a sorted map, so keys come out sorted.
  } catch (const nlohmann::json::exception& e) {
    // A key that is not valid UTF-8 cannot be stored in JSON.
    outcome.problem = CouldNotSave(file, e.what());
    return outcome;
  }
  if (text.size() > kMaxFileBytes) {
    // A store the next start would refuse to read is a store lost: the file on disk stays as it is.
    outcome.problem = CouldNotSave(file, "the preferences take " + std::to_string(text.size()) + " bytes, more than the " +
                                             std::to_string(kMaxFileBytes) + " bytes a store may hold; nothing saved");
    return outcome;
  }

  // Write a temporary file, sync it, rename it over the store, sync the folder: at every moment
  // the store's name points at a complete old or a complete new file.
  const fs::path tmp = TempFileOf(target);
  int handle = -1;
  std::string problem = files.Create(tmp, handle);
  const bool created = problem.empty();
  if (created) {
    problem = files.Write(handle, text);
    if (problem.empty()) problem = files.Sync(handle);
    const std::string closed = files.Close(handle);
    if (problem.empty()) problem = closed;
  }
  bool renamed = false;
  if (problem.empty()) {
    if (gCrashPoint.exchange(CrashPoint::None) == CrashPoint::AfterTempWrite) {
      outcome.crash = "simulated crash after writing " + tmp.string();
      return outcome;
    }
    problem = files.Rename(tmp, target);
    renamed = problem.empty();
    if (renamed) problem = files.SyncFolder(target.parent_path());
  }
  if (problem.empty() || renamed) {
    outcome.saved = true;
    outcome.problem = problem;
    return outcome;
  }
  if (created) files.Remove(tmp);
  outcome.problem = CouldNotSave(file, problem);
  return outcome;
}

fs::path DefaultPreferencesFolder() {
  auto env = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
  };
  if (std::string dir = env("BATTLE_PREFS_DIR"); !dir.empty()) return dir;
  if (std::string dir = env("XDG_DATA_HOME"); !dir.empty()) return fs::path(dir) / "battle";
  if (std::string dir = env("HOME"); !dir.empty()) return fs::path(dir) / ".local" / "share" / "battle";
  return fs::path(".battle-prefs");
}

}  // namespace engine
