#pragma once
namespace engine {
/// Registers the engine's own component types (colliders, UI, animation, navigation, particles).
void RegisterPlatformTypes();
}  // namespace engine
