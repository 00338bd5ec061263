// Scene and template files from outside: any text is either a scene that runs a few frames or a
// clear refusal that names the file it is about (the fuzzed one or a template file of the assets).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "GameModule.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path prefs = [] {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
    auto d = std::filesystem::temp_directory_path() / ("battle-fuzz-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<engine::Scene> scene;
  try {
    scene = engine::Scene::Parse(text, "Fuzz", "fuzz.json", FUZZ_ASSETS);
  } catch (const engine::SceneError& e) {
    const std::string what = e.what();
    if (what.rfind("fuzz.json: ", 0) != 0 && what.rfind(std::string(FUZZ_ASSETS) + "/", 0) != 0) __builtin_trap();
    return 0;
  }
  engine::LogCapture quiet;  // keeps the log of the frames from piling up
  engine::EngineDef def;
  def.assetsFolder = FUZZ_ASSETS;
  def.prefsFolder = prefs;
  engine::Engine eng(def);
  eng.Prefs().DeleteAll();
  eng.SetScene(std::move(scene));
  for (int frame = 0; frame < 5; ++frame) eng.Step();
  return 0;
}
