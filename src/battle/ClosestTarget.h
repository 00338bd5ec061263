#pragma once
// The closest-target query that every sensor runs once per frame over one target registry:
// go through the list in order; an entry qualifies when its object still exists and its
// straight-line distance (all three axes, not squared) is at most `range`; the smallest distance
// wins and the earlier entry wins a tie. Health plays no part.
//
// Two forms of it live here: the definition, entry by entry through the handles, and the scan over
// packed positions that TargetRegistry keeps. The packed scan gives the same answer as the
// definition, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace game {

/// The query's distance, in its one evaluation order: every form of the query (and anything that
/// compares with its answers) uses it, so all round alike.
inline float TargetDistance(float dx, float dy, float dz) { return std::sqrt(dx * dx + dy * dy + dz * dz); }

/// The query as defined, one entry at a time: the index of the winner, or -1.
int32_t ClosestTargetPlain(std::span<const engine::Ref<engine::GameObject>> entries, engine::Vec3 from, float range);

/// Packed arrays are padded to a multiple of this many entries.
inline constexpr size_t kScanBlock = 8;

/// The scan over packed positions. Entries that are not candidates hold NaN. `count` entries are
/// read, and the arrays must be readable up to `count` rounded up to a multiple of kScanBlock.
/// Runs the widest path of this machine (ChosenScanPath).
int32_t ClosestInPacked(const float* xs, const float* ys, const float* zs, size_t count, engine::Vec3 from,
                        float range);

/// The forms of the packed scan; every one gives the same answer, to the entry.
enum class ScanPath { Scalar, Sse2, Avx2, Simd128 };
/// The paths this build has and this machine runs (AVX2 is asked of the processor at run time).
std::vector<ScanPath> AvailableScanPaths();
/// The one ClosestInPacked runs: the widest available.
ScanPath ChosenScanPath();
const char* ScanPathName(ScanPath path);
/// The packed scan on a given path (one not available runs the scalar form).
int32_t ClosestInPackedWith(ScanPath path, const float* xs, const float* ys, const float* zs, size_t count,
                            engine::Vec3 from, float range);

}  // namespace game
