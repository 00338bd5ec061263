#include "battle/ClosestTarget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BATTLE_SCAN_AVX2 1
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace game {
namespace {

constexpr size_t kBlock = kScanBlock;

// An infinite reach qualifies even an infinite distance, which the strict "closer than the best so
// far" test of the packed scan cannot pick up; the first such entry is then the winner.
int32_t FirstAtInfinity(const float* xs, const float* ys, const float* zs, size_t count, engine::Vec3 s, float range) {
  for (size_t i = 0; i < count; ++i)
    if (TargetDistance(xs[i] - s.x, ys[i] - s.y, zs[i] - s.z) <= range) return static_cast<int32_t>(i);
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
    const float d = TargetDistance(p.x - from.x, p.y - from.y, p.z - from.z);
    if (d <= range && (best < 0 || d < bestDistance)) {
      best = static_cast<int32_t>(i);
      bestDistance = d;
    }
  }
  return best;
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The lanes' own winners, merged: the smallest distance, the earlier entry on a tie. Each lane
// keeps the earliest of its own minimum (strict less-than), so the earliest overall one survives.
int32_t Reduce(const float* bestD, const int32_t* bestI, size_t lanes, const float* xs, const float* ys,
               const float* zs, size_t count, engine::Vec3 s, float range) {
  int32_t best = -1;
  float bestDistance = kInf;
  for (size_t l = 0; l < lanes; ++l) {
    if (bestI[l] < 0) continue;
    if (best < 0 || bestD[l] < bestDistance || (bestD[l] == bestDistance && bestI[l] < best)) {
      best = bestI[l];
      bestDistance = bestD[l];
    }
  }
  if (best < 0 && range == kInf) return FirstAtInfinity(xs, ys, zs, count, s, range);
  return best;
}

// The largest squared distance whose square root is still within `range` (square roots round
// correctly and never go down as their argument grows, so this is exact): an entry whose squared
// distance is above it cannot qualify. -1 when nothing can (a negative or NaN reach).
float SquaredReach(float range) {
  if (!(range >= 0)) return -1;
  float x = range * range;
  if (x == kInf) return kInf;
  while (x > 0 && std::sqrt(x) > range) x = std::nextafter(x, 0.0f);
  for (float up = std::nextafter(x, kInf); std::sqrt(up) <= range; up = std::nextafter(x, kInf)) x = up;
  return x;
}

int32_t ScanScalar(const float* xs, const float* ys, const float* zs, size_t count, engine::Vec3 s, float range) {
  const size_t padded = (count + kBlock - 1) / kBlock * kBlock;
  float bestD[kBlock];
  int32_t bestI[kBlock];
  for (size_t l = 0; l < kBlock; ++l) {
    bestD[l] = kInf;
    bestI[l] = -1;
  }
  for (size_t i = 0; i < padded; i += kBlock)
    for (size_t l = 0; l < kBlock; ++l) {
      const float d = TargetDistance(xs[i + l] - s.x, ys[i + l] - s.y, zs[i + l] - s.z);
      if (d <= range && d < bestD[l]) {
        bestD[l] = d;
        bestI[l] = static_cast<int32_t>(i + l);
      }
    }
  return Reduce(bestD, bestI, kBlock, xs, ys, zs, count, s, range);
}

#if defined(__SSE2__)
int32_t ScanSse2(const float* xs, const float* ys, const float* zs, size_t count, engine::Vec3 s, float range) {
  const size_t padded = (count + kBlock - 1) / kBlock * kBlock;
  float bestD[kBlock];
  int32_t bestI[kBlock];
  // Eight lanes in two groups of four.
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
  return Reduce(bestD, bestI, kBlock, xs, ys, zs, count, s, range);
}
#endif

// The squared-distance pre-filter of the wide paths: a lane can only improve when its squared
// distance is within the squared reach and below the squared distance of the lane's best so far
// (a larger one cannot have a smaller square root). Only blocks with such a lane take the square
// root, and the test that decides is still the one on the square root, as defined.

#if defined(BATTLE_SCAN_AVX2)
// Built for AVX2 alone (no FMA: a fused multiply-add would round differently from the definition).
__attribute__((target("avx2"))) int32_t ScanAvx2(const float* xs, const float* ys, const float* zs, size_t count,
                                                 engine::Vec3 s, float range) {
  const size_t padded = (count + kBlock - 1) / kBlock * kBlock;
  alignas(32) float bestD[kBlock];
  alignas(32) int32_t bestI[kBlock];
  const __m256 sx = _mm256_set1_ps(s.x), sy = _mm256_set1_ps(s.y), sz = _mm256_set1_ps(s.z);
  const __m256 r = _mm256_set1_ps(range), reachSq = _mm256_set1_ps(SquaredReach(range));
  __m256 best = _mm256_set1_ps(kInf), bestSq = best;
  __m256i index = _mm256_set1_epi32(-1);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (size_t i = 0; i < padded; i += kBlock) {
    const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(xs + i), sx);
    const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(ys + i), sy);
    const __m256 dz = _mm256_sub_ps(_mm256_loadu_ps(zs + i), sz);
    const __m256 sq = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
    const __m256 maybe = _mm256_and_ps(_mm256_cmp_ps(sq, reachSq, _CMP_LE_OQ), _mm256_cmp_ps(sq, bestSq, _CMP_LT_OQ));
    if (_mm256_movemask_ps(maybe) == 0) continue;
    const __m256 d = _mm256_sqrt_ps(sq);
    const __m256 m = _mm256_and_ps(_mm256_cmp_ps(d, r, _CMP_LE_OQ), _mm256_cmp_ps(d, best, _CMP_LT_OQ));
    best = _mm256_blendv_ps(best, d, m);
    bestSq = _mm256_blendv_ps(bestSq, sq, m);
    const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(i)), lanes);
    index = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(index), _mm256_castsi256_ps(at), m));
  }
  _mm256_store_ps(bestD, best);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bestI), index);
  return Reduce(bestD, bestI, kBlock, xs, ys, zs, count, s, range);
}
#endif

#if defined(__wasm_simd128__)
int32_t ScanSimd128(const float* xs, const float* ys, const float* zs, size_t count, engine::Vec3 s, float range) {
  const size_t padded = (count + kBlock - 1) / kBlock * kBlock;
  float bestD[kBlock];
  int32_t bestI[kBlock];
  const v128_t sx = wasm_f32x4_splat(s.x), sy = wasm_f32x4_splat(s.y), sz = wasm_f32x4_splat(s.z);
  const v128_t r = wasm_f32x4_splat(range), reachSq = wasm_f32x4_splat(SquaredReach(range));
  v128_t best[2] = {wasm_f32x4_splat(kInf), wasm_f32x4_splat(kInf)};
  v128_t bestSq[2] = {best[0], best[0]};
  v128_t index[2] = {wasm_i32x4_splat(-1), wasm_i32x4_splat(-1)};
  const v128_t lanes[2] = {wasm_i32x4_make(0, 1, 2, 3), wasm_i32x4_make(4, 5, 6, 7)};
  for (size_t i = 0; i < padded; i += kBlock)
    for (size_t h = 0; h < 2; ++h) {
      const size_t at = i + 4 * h;
      const v128_t dx = wasm_f32x4_sub(wasm_v128_load(xs + at), sx);
      const v128_t dy = wasm_f32x4_sub(wasm_v128_load(ys + at), sy);
      const v128_t dz = wasm_f32x4_sub(wasm_v128_load(zs + at), sz);
      const v128_t sq = wasm_f32x4_add(wasm_f32x4_add(wasm_f32x4_mul(dx, dx), wasm_f32x4_mul(dy, dy)), wasm_f32x4_mul(dz, dz));
      const v128_t maybe = wasm_v128_and(wasm_f32x4_le(sq, reachSq), wasm_f32x4_lt(sq, bestSq[h]));
      if (!wasm_v128_any_true(maybe)) continue;
      const v128_t d = wasm_f32x4_sqrt(sq);
      const v128_t m = wasm_v128_and(wasm_f32x4_le(d, r), wasm_f32x4_lt(d, best[h]));
      best[h] = wasm_v128_bitselect(d, best[h], m);
      bestSq[h] = wasm_v128_bitselect(sq, bestSq[h], m);
      index[h] = wasm_v128_bitselect(wasm_i32x4_add(wasm_i32x4_splat(static_cast<int32_t>(i)), lanes[h]), index[h], m);
    }
  wasm_v128_store(bestD, best[0]);
  wasm_v128_store(bestD + 4, best[1]);
  wasm_v128_store(bestI, index[0]);
  wasm_v128_store(bestI + 4, index[1]);
  return Reduce(bestD, bestI, kBlock, xs, ys, zs, count, s, range);
}
#endif

using ScanFn = int32_t (*)(const float*, const float*, const float*, size_t, engine::Vec3, float);

ScanFn ScanOf(ScanPath path) {
  switch (path) {
    case ScanPath::Scalar: return ScanScalar;
#if defined(__SSE2__)
    case ScanPath::Sse2: return ScanSse2;
#endif
#if defined(BATTLE_SCAN_AVX2)
    case ScanPath::Avx2: return ScanAvx2;
#endif
#if defined(__wasm_simd128__)
    case ScanPath::Simd128: return ScanSimd128;
#endif
    default: return nullptr;
  }
}

}  // namespace

std::vector<ScanPath> AvailableScanPaths() {
  std::vector<ScanPath> paths{ScanPath::Scalar};
#if defined(__SSE2__)
  paths.push_back(ScanPath::Sse2);
#endif
#if defined(BATTLE_SCAN_AVX2)
  if (__builtin_cpu_supports("avx2")) paths.push_back(ScanPath::Avx2);
#endif
#if defined(__wasm_simd128__)
  paths.push_back(ScanPath::Simd128);
#endif
  return paths;
}

ScanPath ChosenScanPath() {
  static const ScanPath chosen = AvailableScanPaths().back();  // the widest this machine runs
  return chosen;
}

const char* ScanPathName(ScanPath path) {
  switch (path) {
    case ScanPath::Scalar: return "scalar";
    case ScanPath::Sse2: return "SSE2";
    case ScanPath::Avx2: return "AVX2";
    case ScanPath::Simd128: return "SIMD128";
  }
  return "?";
}

int32_t ClosestInPackedWith(ScanPath path, const float* xs, const float* ys, const float* zs, size_t count,
                            engine::Vec3 from, float range) {
  const std::vector<ScanPath> available = AvailableScanPaths();
  const bool runs = std::find(available.begin(), available.end(), path) != available.end();
  const ScanFn scan = runs ? ScanOf(path) : nullptr;
  return scan ? scan(xs, ys, zs, count, from, range) : ScanScalar(xs, ys, zs, count, from, range);
}

int32_t ClosestInPacked(const float* xs, const float* ys, const float* zs, size_t count, engine::Vec3 from, float range) {
  static const ScanFn scan = ScanOf(ChosenScanPath());
  return scan(xs, ys, zs, count, from, range);
}

}  // namespace game
