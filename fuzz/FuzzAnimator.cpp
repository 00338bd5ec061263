// Animation controller assets: parsed or refused with a message that names the file.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/Animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    engine::ParseAnimController(text, "fuzz.json", "Fuzz");
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).rfind("fuzz.json", 0) != 0) __builtin_trap();
  }
  return 0;
}
