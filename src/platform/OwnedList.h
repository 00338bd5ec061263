#pragma once
// The list of what one scene object owns (its children, its components): a vector of unique_ptr
// in what it does, in 16 bytes, and with room for one entry inside itself, so the many objects
// that hold one look or no children at all take nothing from the heap for their lists. Entries
// are destroyed first to last, as a vector destroys them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace engine {

template <class T>
class OwnedList {
 public:
  using value_type = std::unique_ptr<T>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  OwnedList() { new (&one_) value_type(); }
  ~OwnedList() {
    clear();
    if (cap_ > 1)
      ::operator delete(many_);
    else
      one_.~value_type();
  }
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() { return cap_ > 1 ? many_ : &one_; }
  iterator end() { return begin() + size_; }
  const_iterator begin() const { return cap_ > 1 ? many_ : &one_; }
  const_iterator end() const { return begin() + size_; }
  const value_type* data() const { return begin(); }
  value_type& operator[](size_t i) { return begin()[i]; }
  const value_type& operator[](size_t i) const { return begin()[i]; }
  value_type& front() { return *begin(); }
  value_type& back() { return end()[-1]; }
  const value_type& front() const { return *begin(); }
  const value_type& back() const { return end()[-1]; }

  void push_back(value_type item) {
    if (size_ == Capacity()) Grow();
    new (begin() + size_) value_type(std::move(item));
    ++size_;
  }
  /// Takes out the entry at `at`, keeping the order of the rest; returns the place after it.
  iterator erase(const_iterator at) {
    value_type* items = begin();
    const size_t i = static_cast<size_t>(at - items);
    for (size_t k = i; k + 1 < size_; ++k) items[k] = std::move(items[k + 1]);
    --size_;
    items[size_].~value_type();
    if (cap_ <= 1 && size_ == 0) new (&one_) value_type();  // the inline entry stays a live (empty) pointer
    return items + i;
  }
  void clear() {
    value_type* items = begin();
    const size_t n = size_;
    for (size_t i = 0; i < n; ++i) items[i].~value_type();
    size_ = 0;
    if (cap_ <= 1 && n > 0) new (&one_) value_type();
  }

 private:
  // With capacity 1 the entry lives in one_, which is always a constructed (maybe empty)
  // pointer; beyond that, in many_, of which the first size_ are constructed.
  size_t Capacity() const { return cap_ > 1 ? cap_ : 1; }
  void Grow() {
    const uint32_t cap = cap_ > 1 ? cap_ * 2 : 4;
    auto* items = static_cast<value_type*>(::operator new(sizeof(value_type) * cap));
    value_type* old = begin();
    for (size_t i = 0; i < size_; ++i) {
      new (items + i) value_type(std::move(old[i]));
      old[i].~value_type();
    }
    if (cap_ > 1)
      ::operator delete(many_);
    else if (size_ == 0)
      one_.~value_type();  // (with one entry it was destroyed above)
    many_ = items;
    cap_ = cap;
  }
  union {
    value_type one_;
    value_type* many_;
  };
  uint32_t size_ = 0;
  uint32_t cap_ = 1;
};

}  // namespace engine
