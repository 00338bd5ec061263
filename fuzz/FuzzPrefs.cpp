// The preferences file: whatever is on disk, opening it never crashes, and a file it cannot use
// is kept aside byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Log.h"
#include "platform/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path dir = [] {
    engine::Log::SetEcho(false);
    auto d = std::filesystem::temp_directory_path() / ("battle-fuzz-prefs-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ofstream(dir / "prefs.json", std::ios::binary) << text;
  {
    engine::Preferences prefs(dir);
    if (prefs.All().empty() && !text.empty()) {
      // Either the file held no keys, or it was set aside untouched.
      std::ifstream kept(dir / "prefs.json.damaged", std::ios::binary);
      if (kept) {
        const std::string back((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        if (back != text) __builtin_trap();
      }
    }
    prefs.SetInt("PlayerCash", 1);
  }
  engine::Preferences reopened(dir);
  if (reopened.GetInt("PlayerCash", -1) != 1) __builtin_trap();
  return 0;
}
