/*
 * Checks the order in which a slot runs its handlers, and which ones it leaves out, by reading
 * back a log of calls. Listeners built by the fixture share its slot and its list, and each
 * handler appends its owner's name plus its own mark, so comparing the list shows who ran and
 * when.
 */
#include "platform/Slot.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

class Listener : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<Listener>&) {}
  // Handlers use both pointers unchecked, so they must be set before the slot is raised.
  std::vector<std::string>* out = nullptr;
  engine::Slot<>* slot = nullptr;
  void A() { out->push_back(Owner().name + ".A"); }
  void B() { out->push_back(Owner().name + ".B"); }
  void SubscribeMore() {
    out->push_back(Owner().name + ".more");
    slot->Subscribe(*this, &Listener::A);
  }
};

class SlotTest : public EngineTest {
 protected:
  SlotTest() { engine::TypeRegistry::Register<Listener>("SlotListener"); }
  Listener& Make(const std::string& name) {
    // Only the first listener sets a scene; setting another would replace the one holding earlier
    // listeners.
    if (!Eng().HasScene()) Eng().SetScene(std::make_unique<engine::Scene>("S"));
    auto& l = Eng().ActiveScene().CreateObject(name).AddComponent<Listener>();
    l.out = &calls;
    l.slot = &slot;
    return l;
  }
  engine::Slot<> slot;
  std::vector<std::string> calls;
};

TEST_F(SlotTest, SubscribeAppendsAndUnsubscribeRemovesTheLastOccurrence) {
  Listener& x = Make("x");
  Listener& y = Make("y");
  slot.Subscribe(x, &Listener::A);
  slot.Subscribe(y, &Listener::A);
  slot.Subscribe(x, &Listener::A);
  slot.Subscribe(x, &Listener::B);
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.A", "y.A", "x.A", "x.B"}));
  calls.clear();
  slot.Unsubscribe(x, &Listener::A);  // the third entry goes, not the first
  slot.Unsubscribe(y, &Listener::B);  // not there: nothing changes
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.A", "y.A", "x.B"}));
}

TEST_F(SlotTest, ARaiseWorksOnTheListItReadAtItsStart) {
  Listener& x = Make("x");
  slot.Subscribe(x, &Listener::SubscribeMore);
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.more"}));
  calls.clear();
  // This raise starts with SubscribeMore and one A; the second A it adds waits for the next raise,
  // hence a single "x.A".
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.more", "x.A"}));
}

TEST_F(SlotTest, HandlersOfDestroyedTargetsAreSkipped) {
  Listener& x = Make("x");
  Listener& y = Make("y");
  slot.Subscribe(x, &Listener::A);
  slot.Subscribe(y, &Listener::A);
  // No test code unsubscribes x, yet the raise must pass over its handler and still reach y's.
  engine::Destroy(&x.Owner());
  Eng().Step();
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"y.A"}));
  slot.Clear();
  EXPECT_TRUE(slot.Empty());
  slot.Invoke();  // an empty slot is a no-op
}

}  // namespace
