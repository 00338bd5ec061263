/*
 * Makes a uniquely named temporary folder on construction and deletes it with its contents on
 * destruction.
 */
#include "platform/ScratchFolder.h"

#include <chrono>
#include <random>
#include <string>
#include <system_error>

namespace engine {

ScratchFolder::ScratchFolder(std::string_view prefix) {
  std::random_device rd;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path = std::filesystem::temp_directory_path() /
         (std::string(prefix) + "-" + std::to_string(stamp) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
  // The error code overload reports failure without throwing; an exception leaving a destructor
  // would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace engine
