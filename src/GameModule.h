#pragma once
// The roof of the game code: the one place that knows every game folder. Front ends, tests and
// tools call it once before loading a scene; no game folder includes it.
namespace game {
/// Registers the engine's types and every component type of the game, so scene files can name them.
void RegisterGameTypes();
}  // namespace game
