#pragma once
// The scripted input steps of a scenario, as check and run pairs for the runner's table of steps:
// "press" (a UI control through the real UI raycast), "pointer" (down, hold, up at a screen point
// or at a world point seen through the main camera) and "key".
#include "app/ScenarioTypes.h"

namespace app {

void CheckPress(const Json& value);
void RunPress(StepContext& ctx);
/// The value is the whole step: {"pointer": "down", "world": [x, y, z]}.
void CheckPointer(const Json& step);
void RunPointer(StepContext& ctx);
void CheckKey(const Json& value);
void RunKey(StepContext& ctx);

}  // namespace app
