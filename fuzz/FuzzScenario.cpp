// Scenario files: parsed or refused with a message that names the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    app::ParseScenario(text, "fuzz.json");
  } catch (const app::ScenarioError& e) {
    if (std::string(e.what()).rfind("fuzz.json", 0) != 0) __builtin_trap();
  }
  return 0;
}
