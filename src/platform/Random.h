#pragma once
// Random numbers from one seeded source, so the same seed gives the same battle.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32))) {}
  void Seed(uint64_t seed) { gen_.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32))); }
  /// An integer in [min, max) (min when the range is empty).
  int32_t Range(int32_t min, int32_t maxExclusive);
  /// A float in [min, max], both bounds included.
  float Range(float min, float max);

 private:
  std::mt19937 gen_;  // the same sequence on every platform; the mapping below is ours, not the library's
};

}  // namespace engine
