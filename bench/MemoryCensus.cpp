// Where a unit's bytes go: `battle_memory_census [UNITS]` sets up the battle of BattleFrame/UNITS
// (default 10,000) and of 1,000 units, and prints per unit of the difference: the heap in use
// (malloc's own count), the scene objects and components as malloc or the object pools hold
// them (by component type), the components' lists on the heap, and the distinct names and tags
// in all. Glibc only (mallinfo2, malloc_usable_size); numbers, not a test. Objects and
// components from the object pools are counted, with the bytes of their pools' blocks.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "BattleField.h"

namespace {

struct Census {
  double heap = 0;  // bytes malloc holds in use
  double objects = 0, objectBytes = 0;
  double components = 0, componentBytes = 0;
  double names = 0;  // distinct texts of names and tags
  double componentLists = 0;  // the bytes of each object's list of components
  std::map<std::string, std::pair<double, double>> byType;  // count, chunk bytes
};

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// What one object or component takes: its pool block, or malloc's chunk (the chunk's header, 8
// bytes, comes on top of either).
template <class T>
size_t Bytes(const T& object, size_t pooledSize) {
  if (engine::Object::PooledBlocks(pooledSize) > 0) return (pooledSize + 7) / 8 * 8;
  return malloc_usable_size(const_cast<T*>(&object));
}


Census Take(size_t units) {
  const size_t before = HeapInUse();
  bench_support::BattleFixture b(units);
  Census c;
  c.heap = static_cast<double>(HeapInUse() - before);
  c.names = static_cast<double>(engine::SharedName::DistinctCount());
  b.engine->ActiveScene().ForEach([&](engine::GameObject& g) {
    c.objects += 1;
    c.objectBytes += static_cast<double>(Bytes(g, sizeof(engine::GameObject)));
    if (g.Components().size() > 1)  // one is kept inside the object
      c.componentLists += static_cast<double>(malloc_usable_size(const_cast<void*>(static_cast<const void*>(g.Components().data()))));
    for (const auto& comp : g.Components()) {
      const double bytes = static_cast<double>(Bytes(*comp, comp->Type().size));
      c.components += 1;
      c.componentBytes += bytes;
      auto& t = c.byType[comp->Type().name];
      t.first += 1;
      t.second += bytes;
    }
  });
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const long units = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  if (units <= 1000 || units > 100000) {
    std::fprintf(stderr, "usage: battle_memory_census [UNITS 1001..100000]\n");
    return 2;
  }
  const Census small = Take(1000);
  const Census big = Take(static_cast<size_t>(units));
  const double n = static_cast<double>(units - 1000);
  auto per = [&](double Census::*field) { return (big.*field - small.*field) / n; };
  std::printf("per unit, from 1000 to %ld units:\n", units);
  std::printf("  heap in use            %8.0f bytes\n", per(&Census::heap));
  std::printf("  scene objects          %8.2f of %6.1f bytes: %6.0f\n", per(&Census::objects),
              per(&Census::objectBytes) / per(&Census::objects), per(&Census::objectBytes));
  std::printf("  their component lists  %8.0f bytes\n", per(&Census::componentLists));
  std::printf("  distinct names, tags   %8.0f in all at %ld units\n", big.names, units);
  std::printf("  components             %8.2f of %6.1f bytes: %6.0f\n", per(&Census::components),
              per(&Census::componentBytes) / per(&Census::components), per(&Census::componentBytes));
  for (const auto& [name, t] : big.byType) {
    const auto s = small.byType.count(name) ? small.byType.at(name) : std::pair<double, double>{0, 0};
    const double count = (t.first - s.first) / n;
    if (count < 0.01) continue;
    std::printf("    %-22s %6.2f of %6.1f bytes: %6.0f\n", name.c_str(), count, (t.second - s.second) / (t.first - s.first),
                (t.second - s.second) / n);
  }
  return 0;
}
