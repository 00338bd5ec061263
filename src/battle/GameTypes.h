#pragma once
namespace game {
/// Registers the engine's types and every component type of the game, so scene files can name them.
void RegisterGameTypes();
}  // namespace game
