#include "platform/Random.h"

namespace engine {

int32_t Random::Range(int32_t min, int32_t maxExclusive) {
  if (maxExclusive <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Multiply-shift keeps the result unbiased enough for game choices and identical everywhere.
  const uint64_t r = (static_cast<uint64_t>(gen_()) * span) >> 32;
  return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

float Random::Range(float min, float max) {
  const double u = static_cast<double>(gen_()) / 4294967295.0;  // [0, 1], both ends reachable
  return static_cast<float>(static_cast<double>(min) + (static_cast<double>(max) - min) * u);
}

}  // namespace engine
