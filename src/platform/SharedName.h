#pragma once
// A name that reads and changes like a string but is one pointer wide: equal texts share one
// copy, counted, and the copy goes with its last holder. The scene objects' names and tags are
// such names: a crowd of tens of thousands of units cloned from a handful of templates holds a
// few dozen distinct names. Main thread only, like the scene objects that hold them.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class SharedName {
 public:
  SharedName() = default;  // ""
  SharedName(std::string_view text) : entry_(Acquire(text)) {}
  SharedName(const std::string& text) : SharedName(std::string_view(text)) {}
  SharedName(const char* text) : SharedName(std::string_view(text)) {}
  SharedName(const SharedName& other) : entry_(other.entry_) {
    if (entry_) ++entry_->holders;
  }
  SharedName(SharedName&& other) noexcept : entry_(other.entry_) { other.entry_ = nullptr; }
  SharedName& operator=(const SharedName& other) {
    SharedName copy(other);
    std::swap(entry_, copy.entry_);
    return *this;
  }
  SharedName& operator=(SharedName&& other) noexcept {
    std::swap(entry_, other.entry_);
    return *this;
  }
  SharedName& operator=(std::string_view text) { return *this = SharedName(text); }
  SharedName& operator=(const std::string& text) { return *this = SharedName(text); }
  SharedName& operator=(const char* text) { return *this = SharedName(text); }
  ~SharedName() { Release(entry_); }
  void clear() { *this = SharedName(); }

  const std::string& str() const { return entry_ ? entry_->text : Empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  size_t size() const { return str().size(); }
  size_t length() const { return size(); }
  bool empty() const { return !entry_; }
  char operator[](size_t i) const { return str()[i]; }
  auto begin() const { return str().begin(); }
  auto end() const { return str().end(); }
  size_t find(std::string_view s, size_t from = 0) const { return str().find(s, from); }
  size_t find(char c, size_t from = 0) const { return str().find(c, from); }
  size_t rfind(std::string_view s, size_t from = std::string::npos) const { return str().rfind(s, from); }
  size_t rfind(char c, size_t from = std::string::npos) const { return str().rfind(c, from); }
  std::string substr(size_t at = 0, size_t n = std::string::npos) const { return str().substr(at, n); }
  bool starts_with(std::string_view s) const { return std::string_view(str()).starts_with(s); }
  bool ends_with(std::string_view s) const { return std::string_view(str()).ends_with(s); }
  int compare(std::string_view s) const { return std::string_view(str()).compare(s); }

  // Equal texts have one entry, so two names compare by their entries.
  friend bool operator==(const SharedName& a, const SharedName& b) { return a.entry_ == b.entry_; }
  friend bool operator==(const SharedName& a, std::string_view b) { return std::string_view(a.str()) == b; }
  friend bool operator==(const SharedName& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedName& a, const char* b) { return std::string_view(a.str()) == b; }
  // (By compare: the browser build's library has no <=> for strings.)
  friend std::strong_ordering operator<=>(const SharedName& a, const SharedName& b) { return a.str().compare(b.str()) <=> 0; }
  friend std::strong_ordering operator<=>(const SharedName& a, std::string_view b) {
    return std::string_view(a.str()).compare(b) <=> 0;
  }
  friend std::string operator+(const SharedName& a, std::string_view b) { return std::string(a.str()).append(b); }
  friend std::string operator+(const SharedName& a, const char* b) { return a + std::string_view(b); }
  friend std::string operator+(const SharedName& a, const std::string& b) { return a + std::string_view(b); }
  friend std::string operator+(const SharedName& a, char b) { return std::string(a.str()) + b; }
  friend std::string operator+(std::string a, const SharedName& b) { return a.append(b.str()); }
  friend std::string operator+(const char* a, const SharedName& b) { return std::string(a).append(b.str()); }
  friend std::string operator+(char a, const SharedName& b) { return a + b.str(); }
  friend std::ostream& operator<<(std::ostream& out, const SharedName& n) { return out << n.str(); }

  /// Distinct texts held by some name now (for the tests).
  static size_t DistinctCount();

 private:
  struct Entry {
    std::string text;
    uint32_t holders = 0;
  };
  static Entry* Acquire(std::string_view text);
  static void Release(Entry* entry) {
    if (entry && --entry->holders == 0) Forget(entry);
  }
  static void Forget(Entry* entry);
  static const std::string& Empty();
  struct Table;
  static Table& Names();
  Entry* entry_ = nullptr;  // nullptr: ""
};

}  // namespace engine
