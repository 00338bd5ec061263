#pragma once
// Every sound of the game, made by the synthesiser from a few numbers each: the effects of the
// battle, the stings and the two music loops. Rendered once per process, on first use.
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace game {

struct BankSound {
  engine::SoundSpec spec;
  std::shared_ptr<const engine::SoundData> data;
};

/// The rendered bank (the first call renders it; later calls return the same sounds).
const std::vector<BankSound>& SoundBank();
/// Renders the bank afresh (what the first call of SoundBank costs; for the benchmark).
std::vector<BankSound> RenderSoundBank();
/// The battle music's lead alone, as it plays in the loop (for its test).
engine::SoundData RenderBattleLead();
/// Loads every sound of the bank into the mixer, in the bank's order.
void LoadSoundBank(engine::AudioMixer& mixer);

inline constexpr int kSoundRate = 22050;

}  // namespace game
