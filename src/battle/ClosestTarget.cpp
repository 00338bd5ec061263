#include "battle/ClosestTarget.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace game {
namespace {

constexpr size_t kBlock = kScanBlock;

// One formula for both paths, in one evaluation order, so both round alike.
inline float Distance(float dx, float dy, float dz) { return std::sqrt(dx * dx + dy * dy + dz * dz); }

// An infinite reach qualifies even an infinite distance, which the strict "closer than the best so
// far" test of the packed scan cannot pick up; the first such entry is then the winner.
int32_t FirstAtInfinity(const float* xs, const float* ys, const float* zs, size_t count, engine::Vec3 s, float range) {
  for (size_t i = 0; i < count; ++i)
    if (Distance(xs[i] - s.x, ys[i] - s.y, zs[i] - s.z) <= range) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

int32_t ClosestTargetPlain(std::span<const engine::Ref<engine::GameObject>> registry, engine::Vec3 from, float range) {
  int32_t best = -1;
  float bestDistance = 0;
  for (size_t i = 0; i < registry.size(); ++i) {
    const engine::GameObject* g = registry[i].Get();
    if (!g) continue;
    const engine::Vec3 p = g->Position();
    const float d = Distance(p.x - from.x, p.y - from.y, p.z - from.z);
    if (d <= range && (best < 0 || d < bestDistance)) {
      best = static_cast<int32_t>(i);
      bestDistance = d;
    }
  }
  return best;
}

int32_t ClosestInPacked(const float* xs, const float* ys, const float* zs, size_t count, engine::Vec3 s, float range) {
  const size_t padded = (count + kBlock - 1) / kBlock * kBlock;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float bestD[kBlock];
  int32_t bestI[kBlock];
#if defined(__SSE2__)
  // Eight lanes in two groups of four; each lane keeps the earliest of its own minimum (strict
  // less-than), so the earliest overall minimum survives the reduction below.
  const __m128 sx = _mm_set1_ps(s.x), sy = _mm_set1_ps(s.y), sz = _mm_set1_ps(s.z), r = _mm_set1_ps(range);
  __m128 b0 = _mm_set1_ps(kInf), b1 = b0;
  __m128i i0 = _mm_set1_epi32(-1), i1 = i0;
  const __m128i lane0 = _mm_setr_epi32(0, 1, 2, 3), lane1 = _mm_setr_epi32(4, 5, 6, 7);
  for (size_t i = 0; i < padded; i += kBlock) {
    const __m128 dx0 = _mm_sub_ps(_mm_loadu_ps(xs + i), sx), dx1 = _mm_sub_ps(_mm_loadu_ps(xs + i + 4), sx);
    const __m128 dy0 = _mm_sub_ps(_mm_loadu_ps(ys + i), sy), dy1 = _mm_sub_ps(_mm_loadu_ps(ys + i + 4), sy);
    const __m128 dz0 = _mm_sub_ps(_mm_loadu_ps(zs + i), sz), dz1 = _mm_sub_ps(_mm_loadu_ps(zs + i + 4), sz);
    const __m128 d0 = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx0, dx0), _mm_mul_ps(dy0, dy0)), _mm_mul_ps(dz0, dz0)));
    const __m128 d1 = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx1, dx1), _mm_mul_ps(dy1, dy1)), _mm_mul_ps(dz1, dz1)));
    const __m128 m0 = _mm_and_ps(_mm_cmple_ps(d0, r), _mm_cmplt_ps(d0, b0));
    const __m128 m1 = _mm_and_ps(_mm_cmple_ps(d1, r), _mm_cmplt_ps(d1, b1));
    // Improvements get rare once a close target is known: skip the blends for most blocks.
    if (_mm_movemask_ps(_mm_or_ps(m0, m1)) != 0) {
      b0 = _mm_or_ps(_mm_and_ps(m0, d0), _mm_andnot_ps(m0, b0));
      b1 = _mm_or_ps(_mm_and_ps(m1, d1), _mm_andnot_ps(m1, b1));
      const __m128i n0 = _mm_castps_si128(m0), n1 = _mm_castps_si128(m1);
      const __m128i base = _mm_set1_epi32(static_cast<int32_t>(i));
      const __m128i at0 = _mm_add_epi32(base, lane0), at1 = _mm_add_epi32(base, lane1);
      i0 = _mm_or_si128(_mm_and_si128(n0, at0), _mm_andnot_si128(n0, i0));
      i1 = _mm_or_si128(_mm_and_si128(n1, at1), _mm_andnot_si128(n1, i1));
    }
  }
  _mm_storeu_ps(bestD, b0);
  _mm_storeu_ps(bestD + 4, b1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bestI), i0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bestI + 4), i1);
#else
  for (size_t l = 0; l < kBlock; ++l) {
    bestD[l] = kInf;
    bestI[l] = -1;
  }
  for (size_t i = 0; i < padded; i += kBlock)
    for (size_t l = 0; l < kBlock; ++l) {
      const float d = Distance(xs[i + l] - s.x, ys[i + l] - s.y, zs[i + l] - s.z);
      if (d <= range && d < bestD[l]) {
        bestD[l] = d;
        bestI[l] = static_cast<int32_t>(i + l);
      }
    }
#endif
  int32_t best = -1;
  float bestDistance = kInf;
  for (size_t l = 0; l < kBlock; ++l) {
    if (bestI[l] < 0) continue;
    if (best < 0 || bestD[l] < bestDistance || (bestD[l] == bestDistance && bestI[l] < best)) {
      best = bestI[l];
      bestDistance = bestD[l];
    }
  }
  if (best < 0 && range == kInf) return FirstAtInfinity(xs, ys, zs, count, s, range);
  return best;
}

}  // namespace game
