#include "platform/Preferences.h"

#include "platform/TypeInfo.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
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

// Writes the bytes and forces them to the device. Returns what went wrong, or "" on success.
// `created` tells the caller whether a (possibly partial) file now exists and needs cleaning up.
std::string WriteAndSync(const fs::path& path, std::string_view bytes, bool& created) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + path.string() + ": " + ErrnoText(errno);
  created = true;
  auto failWith = [&](std::string_view what, int err) {
    ::close(fd);
    return std::string(what) + " " + path.string() + ": " + ErrnoText(err);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failWith("cannot write", errno);
    }
    if (n == 0) return failWith("cannot write", ENOSPC);
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return failWith("cannot sync", errno);
  // Some file systems only report a failed write back at close.
  if (::close(fd) != 0) return "cannot close " + path.string() + ": " + ErrnoText(errno);
  return {};
}

// Makes a rename inside `folder` durable. Returns what went wrong, or "" on success.
std::string SyncFolder(const fs::path& folder) {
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

Preferences::Preferences(fs::path folder) : folder_(std::move(folder)), file_(folder_ / kFileName) {
  Load();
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
  Save();
}

void Preferences::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  Save();
}

void Preferences::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  Save();
}

void Preferences::Load() {
  std::error_code ec;
  if (!folder_.empty()) {
    fs::create_directories(folder_, ec);
    if (ec) Log::Error("Cannot create preferences folder " + folder_.string() + ": " + ec.message());
  }

  // A temporary file only survives a crash mid-save; the real file still holds the last good content.
  const fs::path tmp = WithSuffix(file_, ".tmp");
  if (fs::remove(tmp, ec)) Log::Info("Removed unfinished preferences save " + tmp.string());

  const fs::file_status status = fs::status(file_, ec);
  if (status.type() == fs::file_type::not_found) return;

  std::string text;
  {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad() || !fs::is_regular_file(status)) {
      Log::Error("Cannot read preferences file " + file_.string() +
                 "; starting empty and not saving changes, so it is left as it is");
      saveEnabled_ = false;
      return;
    }
    text = std::move(bytes).str();
  }

  Values loaded;
  const std::string problem = ParseStore(text, loaded);
  if (problem.empty()) {
    values_ = std::move(loaded);
    return;
  }

  // Never drop a damaged file: it may be recoverable by hand. Earlier damaged copies are kept too.
  fs::path aside = WithSuffix(file_, ".damaged");
  for (int n = 1; fs::exists(aside, ec); ++n) aside = WithSuffix(file_, ".damaged." + std::to_string(n));
  fs::rename(file_, aside, ec);
  if (ec) {
    Log::Error("Preferences file " + file_.string() + " is damaged (" + problem + ") and cannot be moved to " +
               aside.string() + ": " + ec.message() + "; starting empty and not saving changes");
    saveEnabled_ = false;
    return;
  }
  const std::string syncProblem = SyncFolder(folder_);
  if (!syncProblem.empty()) Log::Error("Preferences: " + syncProblem);
  Log::Warning("Preferences file " + file_.string() + " is damaged (" + problem + "); moved it to " +
               aside.string() + " and starting with empty preferences");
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
    Log::Error("Could not save preferences to " + file_.string() + ": " + e.what());
    return;
  }

  const fs::path tmp = WithSuffix(file_, ".tmp");
  bool created = false;
  std::string problem = WriteAndSync(tmp, text, created);
  if (problem.empty()) {
    if (gCrashPoint.exchange(CrashPoint::None) == CrashPoint::AfterTempWrite) {
      throw PreferencesCrash("simulated crash after writing " + tmp.string());
    }
    if (::rename(tmp.c_str(), file_.c_str()) != 0) {
      problem = "cannot rename " + tmp.string() + " to " + file_.string() + ": " + ErrnoText(errno);
    } else {
      created = false;
      problem = SyncFolder(folder_);
    }
  }
  if (problem.empty()) return;
  if (created) ::unlink(tmp.c_str());
  Log::Error("Could not save preferences to " + file_.string() + ": " + problem);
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
