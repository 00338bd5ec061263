#pragma once
namespace app {
/// Adds the scripted input steps: "press" (a UI control through the real UI raycast), "pointer"
/// (down, hold, up at a screen point or at a world point seen through the main camera) and "key".
void RegisterInputSteps();
}  // namespace app
