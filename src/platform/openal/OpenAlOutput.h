#pragma once
// The audio output over OpenAL: OpenAL Soft on the desktop, emscripten's OpenAL over Web Audio in
// the browser. The game's own mix bus (platform/MixBus.h) renders the voices, the loops and the
// master chain; OpenAL streams the result from one source. Built only into the window and the page.
#include <memory>
#include <string>

#include "platform/Audio.h"

namespace engine {

/// The default device with `voices` voices, or nullptr with the reason in `error`.
std::unique_ptr<AudioOutput> OpenOpenAlOutput(int voices, std::string& error);

}  // namespace engine
