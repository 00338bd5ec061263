/*
 * Ties a uniquely named temporary folder to an object's lifetime: construction creates it or
 * throws, destruction deletes the tree.
 */
#include "platform/ScratchFolder.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine {

ScratchFolder::ScratchFolder(std::string_view prefix) {
  std::random_device rd;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) {
    const char* tmpdir = std::getenv("TMPDIR");
    throw std::runtime_error("no temporary folder for a scratch folder" +
                             (tmpdir && *tmpdir ? " (TMPDIR is " + std::string(tmpdir) + ")" : std::string()) + ": " +
                             ec.message());
  }
  // The random number separates folders whose clock readings coincide, as two processes' may.
  path = temp / (std::string(prefix) + "-" + std::to_string(stamp) + "-" + std::to_string(rd()));
  // Tests ec, not the returned bool, which is also false without error when the folder already
  // exists.
  if (std::filesystem::create_directories(path, ec); ec)
    throw std::runtime_error("cannot make the scratch folder " + path.string() + ": " + ec.message());
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // With ec a failed removal is ignored; a filesystem_error leaving a destructor would end the
  // program.
  std::filesystem::remove_all(path, ec);
}

}  // namespace engine
