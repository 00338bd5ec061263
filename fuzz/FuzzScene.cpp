// Scene and template files from outside: any text is either a scene or a clear refusal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GameModule.h"
#include "platform/Log.h"
#include "platform/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto scene = engine::Scene::Parse(text, "Fuzz", "fuzz.json", FUZZ_ASSETS);
  } catch (const engine::SceneError& e) {
    if (std::string(e.what()).rfind("fuzz.json", 0) != 0 && std::string(e.what()).find(".json") == std::string::npos) __builtin_trap();
  }
  return 0;
}
