#pragma once
// A process-wide multicast slot: an ordered list of handlers, each bound to its target object.
// The list is immutable: subscribing or unsubscribing builds a new list and replaces the slot's
// content, so a raise works on the list it read at its start. Subscribing appends (the same
// handler may be there twice and then runs twice); unsubscribing removes the last occurrence.
// A handler whose target has been destroyed is skipped: it can never be called on a dead object.
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/Object.h"

namespace engine {

template <class... Args>
class Slot {
 public:
  template <class C>
  void Subscribe(C& target, void (C::*method)(Args...)) {
    auto next = std::make_shared<std::vector<Entry>>(list_ ? *list_ : std::vector<Entry>{});
    next->push_back(Make(target, method));
    list_ = std::move(next);
  }

  template <class C>
  void Unsubscribe(C& target, void (C::*method)(Args...)) {
    if (!list_) return;
    const Entry probe = Make(target, method);
    for (size_t i = list_->size(); i-- > 0;) {
      if ((*list_)[i].SameHandler(probe)) {
        auto next = std::make_shared<std::vector<Entry>>(*list_);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = next->empty() ? nullptr : std::move(next);
        return;
      }
    }
  }

  /// Calls every handler of the list as it stands now, in subscription order.
  void Invoke(Args... args) const {
    const std::shared_ptr<const std::vector<Entry>> list = list_;
    if (!list) return;
    for (const Entry& e : *list)
      if (Object::Resolve(e.target)) e.call(args...);
  }

  void Clear() { list_.reset(); }
  bool Empty() const { return !list_ || list_->empty(); }
  size_t Count() const { return list_ ? list_->size() : 0; }

 private:
  struct Entry {
    ObjectId target;
    const std::type_info* type;
    std::array<unsigned char, 2 * sizeof(void*)> method{};
    std::function<void(Args...)> call;
    bool SameHandler(const Entry& o) const { return target == o.target && *type == *o.type && method == o.method; }
  };

  template <class C>
  static Entry Make(C& target, void (C::*method)(Args...)) {
    static_assert(sizeof(method) <= 2 * sizeof(void*), "member pointer larger than expected");
    Entry e;
    e.target = target.Id();
    e.type = &typeid(method);
    std::memcpy(e.method.data(), &method, sizeof(method));
    C* t = &target;
    e.call = [t, method](Args... a) { (t->*method)(a...); };
    return e;
  }

  std::shared_ptr<const std::vector<Entry>> list_;
};

}  // namespace engine
