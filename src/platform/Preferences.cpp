#include "platform/Preferences.h"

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
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

std::atomic<Preferences::CrashPoint> gCrashPoint{Preferences::CrashPoint::None};

constexpr const char* kFileName = "prefs.json";

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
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

 private:
  std::string PathOf(int handle) const {
    const auto it = paths_.find(handle);
    return it == paths_.end() ? std::string("(closed file)") : it->second.string();
  }
  std::map<int, fs::path> paths_;
};

std::string Shortened(std::string text) {
  constexpr size_t kMax = 40;
  if (text.size() > kMax) text = text.substr(0, kMax) + "...";
  return text;
}

// Fills `out` from the file's text. Returns what is wrong with it, or "" when it is a valid store.
std::string ParseStore(const std::string& text, Preferences::Values& out) {
  nlohmann::json doc;
  try {
    doc = ParseJson(text);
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
      return "key " + nlohmann::json(key).dump() + ": " + Shortened(value.dump()) + " is not a 32-bit integer";
    }
    out.emplace(key, static_cast<int32_t>(value.get<int64_t>()));
  }
  return {};
}

}  // namespace

std::shared_ptr<StoreFiles> SystemStoreFiles() { return std::make_shared<SystemFiles>(); }

Preferences::Preferences(fs::path folder, std::shared_ptr<StoreFiles> files)
    : files_(std::move(files)), folder_(std::move(folder)), file_(folder_ / kFileName), target_(file_) {
  Load();
}

Preferences::~Preferences() {
  if (!dirty_) return;
  pending_ = true;
  try {
    Flush();
  } catch (const std::exception& e) {
    Log::Error(std::string("Could not save preferences on closing: ") + e.what());
  }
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
  dirty_ = pending_ = true;
}

void Preferences::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = pending_ = true;
}

void Preferences::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = pending_ = true;
}

void Preferences::Flush() {
  if (!pending_) return;
  pending_ = false;
  Save();
}

void Preferences::Problem(const std::string& text) {
  if (problems_.size() < 16) problems_.push_back(text);  // a broken disk must not fill memory
}

void Preferences::Load() {
  if (!folder_.empty())
    if (const std::string problem = files_->CreateFolders(folder_); !problem.empty()) Log::Error("Preferences: " + problem);

  target_ = files_->Resolve(file_);
  if (target_ != file_) Log::Info("Preferences file " + file_.string() + " is a link; reading and writing " + target_.string());

  // A temporary file only survives a crash mid-save; the real file still holds the last good content.
  const fs::path tmp = WithSuffix(target_, ".tmp");
  if (files_->Remove(tmp)) Log::Info("Removed unfinished preferences save " + tmp.string());

  std::string text;
  StoreFiles::Kind kind = StoreFiles::Kind::Missing;
  const std::string readProblem = files_->Read(target_, kMaxFileBytes, text, kind);
  if (kind == StoreFiles::Kind::Missing) return;
  if (!readProblem.empty()) {
    const std::string line = "Cannot read preferences file " + file_.string() + " (" + readProblem +
                             "); starting empty and not saving changes, so it is left as it is";
    Log::Error(line);
    Problem(line);
    saveEnabled_ = false;
    return;
  }

  Values loaded;
  const std::string problem = ParseStore(text, loaded);
  if (problem.empty()) {
    values_ = std::move(loaded);
    return;
  }

  // Never drop a damaged file: it may be recoverable by hand. Earlier damaged copies are kept too.
  fs::path aside = WithSuffix(target_, ".damaged");
  for (int n = 1; files_->Exists(aside); ++n) aside = WithSuffix(target_, ".damaged." + std::to_string(n));
  if (const std::string moveProblem = files_->Rename(target_, aside); !moveProblem.empty()) {
    const std::string line = "Preferences file " + file_.string() + " is damaged (" + problem + ") and " + moveProblem +
                             "; starting empty and not saving changes";
    Log::Error(line);
    Problem(line);
    saveEnabled_ = false;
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

  std::string text;
  try {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) doc[key] = value;
    text = doc.dump(2) + "\n";  // The object type is a sorted map, so keys come out sorted.
  } catch (const nlohmann::json::exception& e) {
    // A key that is not valid UTF-8 cannot be stored in JSON.
    const std::string line = "Could not save preferences to " + file_.string() + ": " + e.what();
    if (line != lastSaveProblem_) {
      Log::Error(line);
      Problem(line);
    }
    lastSaveProblem_ = line;
    return;
  }

  // Write a temporary file, sync it, rename it over the store, sync the folder: at every moment
  // the store's name points at a complete old or a complete new file.
  const fs::path tmp = WithSuffix(target_, ".tmp");
  int handle = -1;
  std::string problem = files_->Create(tmp, handle);
  const bool created = problem.empty();
  if (created) {
    problem = files_->Write(handle, text);
    if (problem.empty()) problem = files_->Sync(handle);
    const std::string closed = files_->Close(handle);
    if (problem.empty()) problem = closed;
  }
  bool renamed = false;
  if (problem.empty()) {
    if (gCrashPoint.exchange(CrashPoint::None) == CrashPoint::AfterTempWrite) {
      saveEnabled_ = false;  // this store's process is "dead": it writes nothing more
      throw PreferencesCrash("simulated crash after writing " + tmp.string());
    }
    problem = files_->Rename(tmp, target_);
    renamed = problem.empty();
    if (renamed) problem = files_->SyncFolder(target_.parent_path());
  }
  if (problem.empty() || renamed) {
    // A folder that cannot be synced still has the new file under the store's name.
    if (!problem.empty()) Log::Error("Preferences: " + problem);
    dirty_ = false;
    ++savesDone_;
    lastSaveProblem_.clear();
    return;
  }
  if (created) files_->Remove(tmp);
  const std::string line = "Could not save preferences to " + file_.string() + ": " + problem;
  // A full disk fails every frame with a change: say it once until it heals.
  if (line != lastSaveProblem_) {
    Log::Error(line);
    Problem(line);
  }
  lastSaveProblem_ = line;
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
