#pragma once
// The preferences store's files kept in memory, for timing the battle without the disk: the phone
// page keeps its store in the browser's storage, not in files, and the desktop writes on a thread
// of its own, so the frame timer can compare the native and WebAssembly builds on the battle itself.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Preferences.h"

namespace bench_support {

class MemoryStoreFiles final : public engine::StoreFiles {
 public:
  std::string Read(const std::filesystem::path& file, size_t limit, std::string& out, Kind& kind) override {
    const auto it = files_.find(file.string());
    kind = it == files_.end() ? Kind::Missing : Kind::Regular;
    if (it == files_.end()) return {};
    if (it->second.size() > limit) return file.string() + " is too large";
    out = it->second;
    return {};
  }
  std::string Create(const std::filesystem::path& file, int& handle) override {
    handle = next_++;
    open_[handle] = file.string();
    files_[file.string()].clear();
    return {};
  }
  std::string Write(int handle, std::string_view bytes) override {
    const auto it = open_.find(handle);
    if (it == open_.end()) return "write to a closed file";
    files_[it->second].append(bytes);
    return {};
  }
  std::string Sync(int) override { return {}; }
  std::string Close(int handle) override {
    open_.erase(handle);
    return {};
  }
  std::string Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    const auto it = files_.find(from.string());
    if (it == files_.end()) return "cannot rename " + from.string() + ": no such file";
    std::string bytes = std::move(it->second);
    files_.erase(it);
    files_[to.string()] = std::move(bytes);
    return {};
  }
  std::string SyncFolder(const std::filesystem::path&) override { return {}; }
  bool Remove(const std::filesystem::path& file) override { return files_.erase(file.string()) > 0; }
  bool Exists(const std::filesystem::path& file) override { return files_.count(file.string()) > 0; }
  std::filesystem::path Resolve(const std::filesystem::path& file) override { return file; }
  std::string CreateFolders(const std::filesystem::path&) override { return {}; }

 private:
  std::map<std::string, std::string> files_;
  std::map<int, std::string> open_;
  int next_ = 1;
};

}  // namespace bench_support
