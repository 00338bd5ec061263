#pragma once
// A target registry of the battle (the troops the enemies hunt, or the enemy units the troops
// hunt): a list of references to scene objects, in order, that carries the packed world positions
// of its entries for the closest-target query.
//
// Many sensors query the same registry in one frame, and reading each entry's world position
// through its handle costs far more than the arithmetic. So the positions are gathered once into
// packed arrays that every query shares, and gathered again as soon as the list itself (its
// version counts every change), the world position of a listed object (its own position, an
// ancestor's transform, its place in the hierarchy) or any object's life has changed.
//
// A crowd of thousands spreads over the field while a sensor reaches only a few metres, so the
// gathered entries are also sorted into strips across the field (by z, in list order within a
// strip): a query with a finite reach scans only the strips it can touch and keeps the smallest
// distance, the earlier entry on a tie, as the plain definition does. The strips are a choice of
// the whole process (SetTargetScan): with FullPass every query goes through the whole list in
// one pass, in list order, and no strips are built. Both give the same answer, to the entry.
//
// In scene files, dumps and `set` steps the registry is a plain list of references.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "battle/ClosestTarget.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/TypeInfo.h"

namespace game {

/// How every target registry of the process answers its closest-target queries.
enum class TargetScan : uint8_t {
  Strips,    ///< the strips a reach can touch (the default)
  FullPass,  ///< one pass over the whole list for every query, no strips built
};
/// Changes the next query of every registry (each gathers its positions again); never the answers.
void SetTargetScan(TargetScan scan);
TargetScan CurrentTargetScan();
/// The choice for the life of a scope; the one before comes back after it.
class TargetScanScope {
 public:
  explicit TargetScanScope(TargetScan scan) : before_(CurrentTargetScan()) { SetTargetScan(scan); }
  ~TargetScanScope() { SetTargetScan(before_); }
  TargetScanScope(const TargetScanScope&) = delete;
  TargetScanScope& operator=(const TargetScanScope&) = delete;

 private:
  TargetScan before_;
};

/// The queries of one registry and the positions each of them went through, kept while a
/// benchmark asks for them (TargetRegistry::LogQueries), to be timed again on their own.
struct TargetQueryLog {
  /// The packed positions of the whole list as a query found them (NaN for a dead entry and the
  /// padding to a multiple of kScanBlock), one copy for each gathering.
  struct Positions {
    std::vector<float> xs, ys, zs;
    size_t count = 0;
  };
  struct Query {
    engine::Vec3 from;
    float range = 0;
    uint32_t positions = 0;  ///< index into `lists`
    int32_t answer = -1;     ///< the index the registry answered
  };
  std::vector<Positions> lists;
  std::vector<Query> queries;
  void Clear() {
    lists.clear();
    queries.clear();
  }
};

class TargetRegistry {
 public:
  using Entry = engine::Ref<engine::GameObject>;

  TargetRegistry() = default;
  TargetRegistry(std::initializer_list<Entry> entries) : entries_(entries) {}
  explicit TargetRegistry(std::vector<Entry> entries) : entries_(std::move(entries)) {}
  // A copy takes the entries; its packed positions are its own, gathered on its first query.
  TargetRegistry(const TargetRegistry& other) : entries_(other.entries_) {}
  TargetRegistry(TargetRegistry&& other) noexcept : entries_(std::move(other.entries_)) {
    other.entries_.clear();
    other.Changed();
  }
  TargetRegistry& operator=(const TargetRegistry& other);
  TargetRegistry& operator=(TargetRegistry&& other) noexcept;

  const std::vector<Entry>& Entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Entry& operator[](size_t i) const { return entries_[i]; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  /// Appends an entry (no test for one already present).
  void Add(Entry entry);
  /// Whether the registry lists this object (dead entries never match a live object).
  bool Contains(const engine::GameObject* object) const;
  /// Removes the first entry naming the object, keeping the order of the rest. False when absent.
  bool Remove(const engine::GameObject* object);
  /// Removes every entry whose object no longer exists, keeping the order of the rest.
  void RemoveDestroyed();
  void Clear();

  /// The closest-target query: the index of the winner, or -1.
  int32_t ClosestIndex(engine::Vec3 from, float range) const;
  /// The closest-target query: the winner's object, or nullptr.
  engine::GameObject* Closest(engine::Vec3 from, float range) const;

  /// Counts every change of the list.
  uint64_t Version() const { return version_; }
  /// How many times positions were gathered (tests and benchmarks look at it).
  uint64_t Gathers() const { return scan_.gathers; }
  /// Closest-target queries answered, and the entries they went through (benchmarks look at it).
  uint64_t Queries() const { return scan_.queries; }
  uint64_t ScannedEntries() const { return scan_.entries; }
  /// The entries the plain definition goes through for the same queries (the whole list each).
  uint64_t ListedEntries() const { return scan_.listed; }
  /// Queries answered from the strips alone (tests look at it).
  uint64_t StripQueries() const { return scan_.stripQueries; }
  /// Depth of a strip in metres (deeper when the field is very long), and the fewest entries that
  /// are sorted into strips (a short list is scanned whole).
  static constexpr double kStripDepth = 2;
  static constexpr size_t kMaxStrips = 512;
  static constexpr size_t kStripMinEntries = 128;
  /// Forgets the gathered positions (the next query gathers them again).
  void Invalidate() const { scan_.valid = false; }
  /// From now on every query and the positions it went through go to `log` (nullptr: no more);
  /// the log must outlive the registry or be taken back first.
  void LogQueries(TargetQueryLog* log) const {
    scan_.log = log;
    scan_.logged = UINT64_MAX;
  }

 private:
  void Changed() { ++version_; }
  bool Fresh() const;
  void Gather() const;
  void SortIntoStrips() const;
  size_t StripOf(double z) const;
  bool BandOf(engine::Vec3 from, float range, size_t& first, size_t& last) const;
  int32_t ClosestInStrips(engine::Vec3 from, float range, size_t first, size_t last) const;
  int32_t Answer(engine::Vec3 from, float range) const;
  void Log(engine::Vec3 from, float range, int32_t answer) const;

  std::vector<Entry> entries_;
  uint64_t version_ = 0;
  // The packed positions: derived from the entries, never scene data.
  struct Scan {
    std::vector<float> xs, ys, zs;  // padded to a multiple of kScanBlock with NaN
    uint64_t version = 0;
    uint64_t transformEpoch = 0;
    uint64_t destroyed = 0;
    uint64_t gathers = 0;
    uint64_t queries = 0, entries = 0, listed = 0, stripQueries = 0;
    // The entries with a finite position, strip by strip; each strip starts on a block and is
    // padded with NaN, so the packed scan runs over one strip at a time. `index` maps back to
    // the list. No strips (a short list, or none finite): every query scans the whole list.
    std::vector<float> sxs, sys, szs;
    std::vector<int32_t> index;
    std::vector<uint32_t> stripStart, stripCount;
    std::vector<uint32_t> stripOf, fill;  // scratch of the sort, kept for its storage
    double zMin = 0, zMax = 0, perMetre = 1 / kStripDepth;
    TargetScan choice = TargetScan::Strips;  // the scan the positions were gathered for
    bool valid = false;
    TargetQueryLog* log = nullptr;
    uint64_t logged = UINT64_MAX;  // the gathering whose positions the log holds last
  };
  mutable Scan scan_;
};

}  // namespace game

namespace engine {

template <>
struct FieldCodec<game::TargetRegistry> {
  using List = std::vector<game::TargetRegistry::Entry>;
  static Json ToJson(const game::TargetRegistry& r) { return FieldCodec<List>::ToJson(r.Entries()); }
  static void FromJson(game::TargetRegistry& r, const Json& j, LoadContext& ctx) {
    List entries;
    FieldCodec<List>::FromJson(entries, j, ctx);
    r = game::TargetRegistry(std::move(entries));
  }
  static void Copy(game::TargetRegistry& d, const game::TargetRegistry& s, const CloneMap& m) {
    List entries;
    FieldCodec<List>::Copy(entries, s.Entries(), m);
    d = game::TargetRegistry(std::move(entries));
  }
};

}  // namespace engine
