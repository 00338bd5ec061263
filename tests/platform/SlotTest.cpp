/*
 * Checks the order, duplicate handling and target lifetime rules of a slot's handler list.
 * Listener components made by the fixture append their owner's name and the method run to one
 * shared list, so a raise can be compared as an exact sequence. Listeners also point back to the
 * slot, so that a handler can subscribe during a raise.
 */
#include "platform/Slot.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

class SlotListener : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<SlotListener>&) {}
  std::vector<std::string>* out = nullptr;
  engine::Slot<>* slot = nullptr;
  void A() { out->push_back(Owner().name + ".A"); }
  void B() { out->push_back(Owner().name + ".B"); }
  void SubscribeMore() {
    out->push_back(Owner().name + ".more");
    slot->Subscribe(*this, &SlotListener::A);
  }
};

class SlotTest : public EngineTest {
 protected:
  SlotTest() { BATTLE_REGISTER_TYPE(SlotListener); }
  SlotListener& Make(const std::string& name) {
    // The scene is created on the first call and reused, so the listeners of one test live
    // together.
    if (!Eng().HasScene()) Eng().SetScene(std::make_unique<engine::Scene>("S"));
    auto& l = Eng().ActiveScene().CreateObject(name).AddComponent<SlotListener>();
    l.out = &calls;
    l.slot = &slot;
    return l;
  }
  engine::Slot<> slot;
  std::vector<std::string> calls;
};

TEST_F(SlotTest, SubscribeAppendsAndUnsubscribeRemovesTheLastOccurrence) {
  SlotListener& x = Make("x");
  SlotListener& y = Make("y");
  slot.Subscribe(x, &SlotListener::A);
  slot.Subscribe(y, &SlotListener::A);
  slot.Subscribe(x, &SlotListener::A);
  slot.Subscribe(x, &SlotListener::B);
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.A", "y.A", "x.A", "x.B"}));
  calls.clear();
  // Removing the first x.A instead would leave y.A, x.A, x.B, so the order checked below tells the
  // two apart.
  slot.Unsubscribe(x, &SlotListener::A);  // the third entry goes, not the first
  slot.Unsubscribe(y, &SlotListener::B);  // not there: nothing changes
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.A", "y.A", "x.B"}));
}

TEST_F(SlotTest, ARaiseWorksOnTheListItReadAtItsStart) {
  SlotListener& x = Make("x");
  slot.Subscribe(x, &SlotListener::SubscribeMore);
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.more"}));
  calls.clear();
  // The A added during the first raise runs now; this raise adds another A, which again has to
  // wait.
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.more", "x.A"}));
}

TEST_F(SlotTest, HandlersOfDestroyedTargetsAreSkipped) {
  SlotListener& x = Make("x");
  SlotListener& y = Make("y");
  slot.Subscribe(x, &SlotListener::A);
  slot.Subscribe(y, &SlotListener::A);
  // Nothing unsubscribes x here: its destruction alone must silence its entry.
  engine::Destroy(&x.Owner());
  Eng().Step();
  slot.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"y.A"}));
  slot.Clear();
  EXPECT_TRUE(slot.Empty());
  slot.Invoke();  // an empty slot is a no-op
}

}  // namespace
