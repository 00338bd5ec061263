/*
 * Answers closest-target queries over a list of object references by scanning packed copies of
 * their positions. A query first checks whether the copies still match the list, the scene and the
 * chosen scan mode, and gathers them again if not. It then scans either the strips its reach can
 * touch or the whole list, and both paths yield an index into the entry list. Every operation that
 * alters an existing list must advance the version, since that is how a query learns that its
 * copies are stale.
 */
#include "battle/TargetRegistry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace game {
namespace {
std::atomic<TargetScan> targetScan{TargetScan::Strips};
}

void SetTargetScan(TargetScan scan) { targetScan.store(scan, std::memory_order_relaxed); }
TargetScan CurrentTargetScan() { return targetScan.load(std::memory_order_relaxed); }

// Only the entries are taken over. The packed positions, counters and log stay this registry's
// own, and the new version makes the next query gather again.
TargetRegistry& TargetRegistry::operator=(const TargetRegistry& other) {
  if (this != &other) {
    entries_ = other.entries_;
    Changed();
  }
  return *this;
}

TargetRegistry& TargetRegistry::operator=(TargetRegistry&& other) noexcept {
  if (this != &other) {
    entries_ = std::move(other.entries_);
    // A moved-from vector is only guaranteed to be in some valid state, so it is emptied
    // explicitly, and both registries get a new version.
    other.entries_.clear();
    other.Changed();
    Changed();
  }
  return *this;
}

void TargetRegistry::Add(Entry entry) {
  entries_.push_back(entry);
  Changed();
}

bool TargetRegistry::Contains(const engine::GameObject* object) const {
  if (!object) return false;
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& r) { return r.Id() == object->Id(); });
}

bool TargetRegistry::Remove(const engine::GameObject* object) {
  if (!object) return false;
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& r) { return r.Id() == object->Id(); });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  Changed();
  return true;
}

void TargetRegistry::RemoveDestroyed() {
  // A purge that removes nothing leaves the version alone, so it does not by itself force another
  // gathering.
  if (std::erase_if(entries_, [](const Entry& r) { return !r; }) > 0) Changed();
}

void TargetRegistry::Clear() {
  entries_.clear();
  Changed();
}

bool TargetRegistry::Fresh() const {
  return scan_.valid && scan_.version == version_ && scan_.transformEpoch == engine::GameObject::PositionEpoch() &&
         scan_.destroyed == engine::Object::DestroyedCount() && scan_.choice == CurrentTargetScan();
}

void TargetRegistry::Gather() const {
  const size_t n = entries_.size();
  const size_t padded = (n + kScanBlock - 1) / kScanBlock * kScanBlock;
  // A destroyed entry keeps its slot as NaN, so packed index i always means entry i of the list.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  scan_.xs.assign(padded, kNaN);
  scan_.ys.assign(padded, kNaN);
  scan_.zs.assign(padded, kNaN);
  for (size_t i = 0; i < n; ++i) {
    if (const engine::GameObject* g = entries_[i].Get()) {
      g->WatchPosition();
      const engine::Vec3 p = g->Position();
      scan_.xs[i] = p.x;
      scan_.ys[i] = p.y;
      scan_.zs[i] = p.z;
    }
  }
  scan_.choice = CurrentTargetScan();
  if (scan_.choice == TargetScan::Strips) {
    SortIntoStrips();
  } else {
    // An empty stripCount is the signal by which Answer falls back to the whole list.
    scan_.stripStart.clear();
    scan_.stripCount.clear();
  }
  scan_.version = version_;
  scan_.transformEpoch = engine::GameObject::PositionEpoch();
  scan_.destroyed = engine::Object::DestroyedCount();
  scan_.valid = true;
  ++scan_.gathers;
}

size_t TargetRegistry::StripOf(double z) const {
  // Monotonic in z (a subtraction and a product by a positive constant), which is all the band
  // needs: an entry between two points lies in a strip between theirs.
  const double at = std::floor((z - scan_.zMin) * scan_.perMetre);
  const size_t last = scan_.stripCount.size() - 1;
  // Points before zMin fall into strip 0 and points past the end into the last. The cap at 1e9
  // comes before the cast because converting a double too large for size_t is undefined.
  return at <= 0 ? 0 : std::min(static_cast<size_t>(std::min(at, 1e9)), last);
}

// A counting sort: find the finite entries and their z span, count them per strip, lay out padded
// strip starts, then drop each entry into its place.
void TargetRegistry::SortIntoStrips() const {
  Scan& s = scan_;
  s.stripStart.clear();
  s.stripCount.clear();
  const size_t n = entries_.size();
  constexpr uint32_t kNone = UINT32_MAX;
  s.stripOf.assign(n, kNone);
  size_t live = 0;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (size_t i = 0; i < n; ++i)
    if (std::isfinite(s.xs[i]) && std::isfinite(s.ys[i]) && std::isfinite(s.zs[i])) {
      s.stripOf[i] = 0;
      ++live;
      lo = std::min(lo, static_cast<double>(s.zs[i]));
      hi = std::max(hi, static_cast<double>(s.zs[i]));
    }
  if (live < kStripMinEntries) return;
  s.zMin = lo;
  s.zMax = hi;
  // A 100 m span keeps the 2 m depth and gives 51 strips; a 2044 m span needs 2044 / 511 = 4 m and
  // gives all 512. The extra strip holds the entry standing exactly at zMax.
  const double depth = std::max(kStripDepth, (hi - lo) / static_cast<double>(kMaxStrips - 1));
  s.perMetre = 1 / depth;
  const size_t strips = std::min(kMaxStrips, static_cast<size_t>((hi - lo) * s.perMetre) + 1);
  s.stripCount.assign(strips, 0);
  for (size_t i = 0; i < n; ++i)
    if (s.stripOf[i] != kNone) ++s.stripCount[s.stripOf[i] = static_cast<uint32_t>(StripOf(s.zs[i]))];
  s.stripStart.assign(strips + 1, 0);
  for (size_t k = 0; k < strips; ++k)
    s.stripStart[k + 1] = s.stripStart[k] + static_cast<uint32_t>((s.stripCount[k] + kScanBlock - 1) / kScanBlock * kScanBlock);
  const size_t total = s.stripStart[strips];
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  s.sxs.assign(total, kNaN);
  s.sys.assign(total, kNaN);
  s.szs.assign(total, kNaN);
  s.index.assign(total, -1);
  std::vector<uint32_t>& next = s.fill;
  // One write cursor per strip; the last element of stripStart is the total size, not a strip, so
  // it is left out.
  next.assign(s.stripStart.begin(), s.stripStart.end() - 1);
  // Walking the list in ascending order keeps list order within each strip.
  for (size_t i = 0; i < n; ++i)
    if (s.stripOf[i] != kNone) {
      const uint32_t at = next[s.stripOf[i]]++;
      s.sxs[at] = s.xs[i];
      s.sys[at] = s.ys[i];
      s.szs[at] = s.zs[i];
      s.index[at] = static_cast<int32_t>(i);
    }
}

// Only called with a finite reach of at least 0 and a finite point. An entry within the reach
// has |dz| <= its distance <= range (the rounded square root of a sum never falls below the
// rounded square root of one of its non-negative terms, and sqrt(dz * dz) is |dz| exactly), so
// with a margin for the rounding of dz every qualifying entry lies in a strip of the band.
bool TargetRegistry::BandOf(engine::Vec3 from, float range, size_t& first, size_t& last) const {
  // A range of 5 widens to about 5.000006; the absolute part keeps a margin even at range 0.
  const double reach = static_cast<double>(range) * (1 + 1e-6) + 1e-6;
  const double lo = static_cast<double>(from.z) - reach, hi = static_cast<double>(from.z) + reach;
  if (hi < scan_.zMin || lo > scan_.zMax) return false;
  first = StripOf(lo);
  last = StripOf(hi);
  return true;
}

int32_t TargetRegistry::ClosestInStrips(engine::Vec3 from, float range, size_t first, size_t last) const {
  const Scan& s = scan_;
  int32_t best = -1;
  float bestDistance = 0;
  for (size_t k = first; k <= last; ++k) {
    const size_t at = s.stripStart[k];
    scan_.entries += s.stripCount[k];
    const int32_t found = ClosestInPacked(s.sxs.data() + at, s.sys.data() + at, s.szs.data() + at, s.stripCount[k], from, range);
    if (found < 0) continue;
    const size_t e = at + static_cast<size_t>(found);
    const float d = TargetDistance(s.sxs[e] - from.x, s.sys[e] - from.y, s.szs[e] - from.z);
    const int32_t i = s.index[e];
    // Strips are visited by z, not by list order, so ties need the index test: if entry 40 is
    // found first at 4 m and entry 7 in a later strip is also at 4 m, 7 wins.
    if (best < 0 || d < bestDistance || (d == bestDistance && i < best)) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

int32_t TargetRegistry::ClosestIndex(engine::Vec3 from, float range) const {
  if (!Fresh()) Gather();
  const int32_t answer = Answer(from, range);
  if (scan_.log) Log(from, range, answer);
  return answer;
}

void TargetRegistry::Log(engine::Vec3 from, float range, int32_t answer) const {
  TargetQueryLog& log = *scan_.log;
  // Positions are copied once per gathering and shared by the queries that follow. The empty test
  // covers a log cleared by its owner between two queries.
  if (scan_.logged != scan_.gathers || log.lists.empty()) {
    TargetQueryLog::Positions& p = log.lists.emplace_back();
    p.xs = scan_.xs;
    p.ys = scan_.ys;
    p.zs = scan_.zs;
    p.count = entries_.size();
    scan_.logged = scan_.gathers;
  }
  log.queries.push_back({from, range, static_cast<uint32_t>(log.lists.size() - 1), answer});
}

int32_t TargetRegistry::Answer(engine::Vec3 from, float range) const {
  ++scan_.queries;
  scan_.listed += entries_.size();
  // A negative or non-finite range, or a non-finite point, skips the strips because BandOf cannot
  // bound it.
  if (!scan_.stripCount.empty() && range >= 0 && std::isfinite(range) && std::isfinite(from.x) &&
      std::isfinite(from.y) && std::isfinite(from.z)) {
    size_t first = 0, last = 0;
    if (!BandOf(from, range, first, last)) {
      ++scan_.stripQueries;
      return -1;  // the whole list lies beyond the reach along the field
    }
    // Worth it when the band's entries, with a block's worth for each scan started, are well
    // under the whole list; a reach over most of the field scans once.
    const size_t band = scan_.stripStart[last + 1] - scan_.stripStart[first] + kScanBlock * 2 * (last - first + 1);
    // With 1000 entries the strips are used only while the band's cost stays below 750; padding
    // counts towards that cost.
    if (band * 4 < entries_.size() * 3) {
      ++scan_.stripQueries;
      return ClosestInStrips(from, range, first, last);
    }
  }
  scan_.entries += entries_.size();
  return ClosestInPacked(scan_.xs.data(), scan_.ys.data(), scan_.zs.data(), entries_.size(), from, range);
}

engine::GameObject* TargetRegistry::Closest(engine::Vec3 from, float range) const {
  const int32_t index = ClosestIndex(from, range);
  return index < 0 ? nullptr : entries_[static_cast<size_t>(index)].Get();
}

}  // namespace game
