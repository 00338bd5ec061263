#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// owner goes. The scratch preferences store of a scenario, a shot or a headless play lives in
// one, and so do the tests' files.
#include <filesystem>
#include <string_view>

namespace engine {

class ScratchFolder {
 public:
  /// Creates `<temp>/<prefix>-<stamp>-<random>`; throws std::runtime_error, naming the folder, when
  /// it cannot.
  explicit ScratchFolder(std::string_view prefix = "battle");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path; }

  std::filesystem::path path;
};

}  // namespace engine
