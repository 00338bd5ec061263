#include "platform/SharedName.h"

#include <memory>
#include <unordered_map>

namespace engine {

// Every text some name holds, keyed by a view of the entry's own text (an entry never moves).
struct SharedName::Table : std::unordered_map<std::string_view, std::unique_ptr<Entry>> {};

SharedName::Table& SharedName::Names() {
  // Made once and never destroyed: names held by objects of static storage may go after every
  // other static, and must still find it.
  static Table* table = new Table();
  return *table;
}

SharedName::Entry* SharedName::Acquire(std::string_view text) {
  if (text.empty()) return nullptr;
  Table& table = Names();
  auto it = table.find(text);
  if (it == table.end()) {
    auto entry = std::make_unique<Entry>();
    entry->text.assign(text);
    const std::string_view key = entry->text;
    it = table.emplace(key, std::move(entry)).first;
  }
  ++it->second->holders;
  return it->second.get();
}

void SharedName::Forget(Entry* entry) {
  Table& table = Names();
  auto it = table.find(std::string_view(entry->text));
  if (it != table.end() && it->second.get() == entry) table.erase(it);
}

const std::string& SharedName::Empty() {
  static const std::string empty;
  return empty;
}

size_t SharedName::DistinctCount() { return Names().size(); }

}  // namespace engine
