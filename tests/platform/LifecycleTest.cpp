// The engine model on its own: checked references, deferred destruction, hook order, activation,
// cloning with remapped references, delayed calls and sequences owned by their component.
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Scheduler.h"

namespace {
using namespace testing_support;
using engine::GameObject;
using engine::Ref;

// Records every hook it receives, in order, into a shared journal.
std::vector<std::string>* g_journal = nullptr;

// A component that writes its hooks to the journal as "label.Hook", so a test can compare the
// exact order across objects. Fields named in Describe can be set from the scene JSON;
// destroySelfInUpdate is not among them and is set directly by the test that needs it.
class Probe : public engine::Component {
 public:
  std::string label = "probe";
  Ref<GameObject> link;        // a reference that cloning must remap when it points inside
  Ref<Probe> peer;             // a component reference
  std::vector<Ref<GameObject>> links;
  int32_t counter = 0;
  std::string cloneOnUpdate;   // template to clone from Update once
  bool destroySelfInUpdate = false;

  static void Describe(engine::TypeBuilder<Probe>& t) {
    t.Field("label", &Probe::label)
        .Field("link", &Probe::link)
        .Field("peer", &Probe::peer)
        .Field("links", &Probe::links)
        .Field("counter", &Probe::counter)
        .Field("cloneOnUpdate", &Probe::cloneOnUpdate)
        .Op("Bump", &Probe::Bump);
  }
  void Note(const std::string& hook) {
    // The journal pointer is null outside a LifecycleTest, and hooks that run then leave no trace.
    if (g_journal) g_journal->push_back(label + "." + hook);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (!cloneOnUpdate.empty()) {
      GameObject* t = Owner().OwnerScene()->Template(cloneOnUpdate);
      // Cleared before the clone is made, so later updates make no more.
      cloneOnUpdate.clear();
      if (t) Owner().OwnerScene()->Instantiate(*t, {0, 0, 0}, engine::Identity());
    }
    if (destroySelfInUpdate) {
      // Destruction waits for the end of the frame, so Owner() is still valid for the second call.
      engine::Destroy(&Owner());
      engine::Destroy(&Owner());  // a second request in the same frame is harmless
    }
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Bump() { ++counter; }
};

class LifecycleTest : public EngineTest {
 protected:
  LifecycleTest() {
    BATTLE_REGISTER_TYPE(Probe);
    g_journal = &journal;
  }
  ~LifecycleTest() override { g_journal = nullptr; }
  std::vector<std::string> journal;
};

TEST_F(LifecycleTest, HooksRunInTheDocumentedOrder) {
  LoadJson(R"({"objects": [
    {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
    {"name": "B", "components": [{"type": "Probe", "label": "b"}]},
    {"name": "Off", "active": false, "components": [{"type": "Probe", "label": "off"}]}
  ]})");
  // Every component of the scene is created before any first frame; inactive ones wait.
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  journal.clear();
  Eng().Step();
  // Every Start of the frame comes before the first Update, so an Update can rely on its
  // neighbours having started.
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update"}));
  journal.clear();
  Obj("Off").SetActive(true);
  // Awake and OnEnable run inside SetActive itself, with no step in between; Start waits for the
  // next frame.
  EXPECT_EQ(journal, (std::vector<std::string>{"off.Awake", "off.OnEnable"}));
  journal.clear();
  Obj("A").SetActive(false);
  Eng().Step();
  // OnDisable was noted by SetActive before the step began. In the step, A gets no Update, while
  // the newly active object gets its Start ahead of all updates.
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnDisable", "off.Start", "b.Update", "off.Update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredAndReferencesNeverDangle) {
  LoadJson(R"({"objects": [
    {"name": "Victim", "components": [{"type": "Probe", "label": "v"}],
     "children": [{"name": "Child", "components": [{"type": "Probe", "label": "c"}]}]},
    {"name": "Holder", "components": [{"type": "Probe", "label": "h", "link": "Victim/Child", "peer": "Victim"}]}
  ]})");
  Eng().Step();
  // Holder's link points at the child and its peer at a component on the parent, so one
  // destruction tests both kinds of reference.
  auto& holder = Comp<Probe>("Holder");
  Ref<GameObject> victim(&Obj("Victim"));
  engine::Destroy(victim.Get());
  engine::Destroy(victim.Get());
  // Until the end of the frame the object still exists.
  EXPECT_TRUE(victim);
  EXPECT_TRUE(victim->IsDestroyPending());
  EXPECT_TRUE(holder.link);
  journal.clear();
  // A request made between frames is carried out at the end of the next step.
  Eng().Step();
  EXPECT_FALSE(victim);
  EXPECT_TRUE(victim == nullptr);
  EXPECT_FALSE(holder.link);  // the child went with its parent
  EXPECT_FALSE(holder.peer);
  EXPECT_EQ(holder.peer, Ref<Probe>());  // a dead reference compares equal to none
  // Destroy was asked for twice, yet the hook runs once; the child gets its own OnDestroy although
  // only the parent was named.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "v.OnDestroy"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "c.OnDestroy"), 1);
  // A new object may reuse the slot; the old reference must not see it.
  GameObject& fresh = Eng().ActiveScene().CreateObject("Fresh");
  EXPECT_FALSE(victim);
  EXPECT_NE(victim.Get(), &fresh);
}

TEST_F(LifecycleTest, DestroyDuringUpdateTakesEffectAtTheEndOfTheFrame) {
  LoadJson(R"({"objects": [
    {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
    {"name": "B", "components": [{"type": "Probe", "label": "b"}]}
  ]})");
  Eng().Step();
  Comp<Probe>("A").destroySelfInUpdate = true;
  journal.clear();
  Eng().Step();
  // B still updates after A has asked to go. A's OnDisable and OnDestroy follow the last Update,
  // and the doubled request yields just one pair.
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Update", "b.Update", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(Eng().ActiveScene().Find("A"), nullptr);
}

TEST_F(LifecycleTest, CloneRemapsInsideReferencesAndKeepsOutsideOnes) {
  LoadJson(R"({
    "templates": [{"name": "Unit", "components": [{"type": "Probe", "label": "unit", "link": "Rider", "peer": "Rider",
                                                    "links": [".", "Rider", "/Outside"], "counter": 7}],
                   "children": [{"name": "Rider", "position": [0, 2, 0], "components": [{"type": "Probe", "label": "rider", "link": "."}]}]}],
    "objects": [{"name": "Outside"}]
  })");
  // Template references to scene objects are resolved against the scene; "Outside" lives there.
  engine::Scene& scene = Eng().ActiveScene();
  GameObject& clone = scene.Instantiate(*scene.Template("Unit"), {5, 0, 0}, engine::FromEuler({0, 90, 0}));
  auto* p = clone.GetComponent<Probe>();
  GameObject* rider = clone.Find("Rider");
  ASSERT_NE(rider, nullptr);
  EXPECT_EQ(clone.name, "Unit(Clone)");
  EXPECT_EQ(p->counter, 7);
  // The template's link named its own Rider; in the clone it must lead to the clone's Rider,
  // otherwise all clones would share the template's child.
  EXPECT_EQ(p->link.Get(), rider);
  EXPECT_EQ(p->peer.Get(), rider->GetComponent<Probe>());
  ASSERT_EQ(p->links.size(), 3u);
  EXPECT_EQ(p->links[0].Get(), &clone);
  EXPECT_EQ(p->links[1].Get(), rider);
  // The leading slash in "/Outside" looks the name up in the scene rather than inside the
  // template, and cloning leaves such a reference as it is.
  EXPECT_EQ(p->links[2].Get(), scene.Find("Outside"));
  EXPECT_EQ(rider->GetComponent<Probe>()->link.Get(), &clone);  // "." inside a template is its root
  // The rider's offset (0, 2, 0) lies on the axis of the 90 degree turn, so the turn doesn't move
  // it: (5, 0, 0) plus the offset gives (5, 2, 0).
  EXPECT_NEAR(rider->Position().x, 5, 1e-5);
  EXPECT_NEAR(rider->Position().y, 2, 1e-5);
  // The template itself is untouched and never runs.
  EXPECT_EQ(scene.Template("Unit")->GetComponent<Probe>()->link.Get(), scene.Template("Unit")->Find("Rider"));
  EXPECT_FALSE(scene.Template("Unit")->GetComponent<Probe>()->HasAwoken());
  EXPECT_TRUE(p->HasAwoken());
}

TEST_F(LifecycleTest, CloneMadeDuringUpdateStartsNextFrame) {
  LoadJson(R"({
    "templates": [{"name": "Spawn", "components": [{"type": "Probe", "label": "spawn"}]}],
    "objects": [{"name": "Maker", "components": [{"type": "Probe", "label": "maker", "cloneOnUpdate": "Spawn"}]}]
  })");
  Eng().Step();
  // The clone wakes inside Instantiate, during maker's Update, so its Awake and OnEnable are noted
  // in this frame but its Start and Update are not.
  EXPECT_EQ(journal, (std::vector<std::string>{"maker.Awake", "maker.OnEnable", "maker.Start", "maker.Update",
                                               "spawn.Awake", "spawn.OnEnable"}));
  journal.clear();
  Eng().Step();
  // The new object's Start comes even before the Update of the older maker.
  EXPECT_EQ(journal, (std::vector<std::string>{"spawn.Start", "maker.Update", "spawn.Update"}));
}

TEST_F(LifecycleTest, DelayedCallsAndSequencesDieWithTheirOwner) {
  LoadJson(R"({"objects": [
    {"name": "Keeper", "components": [{"type": "Probe", "label": "k"}]},
    {"name": "Doomed", "components": [{"type": "Probe", "label": "d"}]}
  ]})");
  auto& keeper = Comp<Probe>("Keeper");
  auto& doomed = Comp<Probe>("Doomed");
  auto& sched = Eng().GetScheduler();
  // The call is given by name and finds the operation that Describe registered as "Bump".
  sched.Invoke(keeper, "Bump", 0.1);
  sched.Invoke(doomed, "Bump", 0.1);
  int ran = 0;
  Probe* doomedPtr = &doomed;
  // The first step would write through doomedPtr, which is why the sequence must be dropped
  // together with its owner.
  sched.Start(doomed, engine::Sequence().Wait(0.05).Then([&, doomedPtr] {
    ++ran;
    doomedPtr->counter += 100;
  }).Wait(1).Then([&] { ++ran; }));
  Eng().Step();                 // t = 0.02
  // Both the wait of 0.05 and the call at 0.1 fall due after 0.04, when the owner goes, so neither
  // may run.
  engine::Destroy(&Obj("Doomed"));
  Eng().Step();                 // t = 0.04: Doomed goes at the end of this frame
  EXPECT_EQ(ran, 0);
  Eng().RunFor(2);
  EXPECT_EQ(ran, 0);            // nothing ran on the dead owner
  EXPECT_EQ(keeper.counter, 1);
  // Nothing is left in the queue: keeper's call has run, and the entries of the dead owner were
  // removed rather than kept waiting.
  EXPECT_EQ(sched.PendingCount(), 0u);
}

TEST_F(LifecycleTest, SequencesWaitInGameTime) {
  LoadJson(R"({"objects": [{"name": "K", "components": [{"type": "Probe"}]}]})");
  Eng().RunFrames(10);  // t = 0.2
  double at = -1;
  Eng().GetScheduler().Start(Comp<Probe>("K"), engine::Sequence().Wait(1).Then([&] { at = Eng().Time(); }));
  // The wait counts from the start at 0.2, so it is due at 1.2. These 0.98 s end at 1.18, one step
  // of 0.02 short.
  Eng().RunFor(0.98);
  EXPECT_EQ(at, -1);
  Eng().Step();
  EXPECT_NEAR(at, 1.2, 1e-9);
}

TEST_F(LifecycleTest, SendMessageCallsTheOperationOnEveryComponent) {
  LoadJson(R"({"objects": [{"name": "K", "components": [{"type": "Probe"}, {"type": "Probe"}, {"type": "Animator"}]}]})");
  // The result counts the components that have the operation: the two Probes do, the Animator
  // doesn't and is passed over without an error.
  EXPECT_EQ(Obj("K").SendMessage("Bump"), 2);
  EXPECT_EQ(Obj("K").SendMessage("Nothing"), 0);
}

TEST_F(LifecycleTest, GameTimeRunsOnAcrossSceneLoads) {
  LoadJson(R"({"objects": [{"name": "K"}]})");
  Eng().RunFrames(50);
  LoadJson(R"({"objects": [{"name": "K2"}]})");
  Eng().Step();
  // 50 steps before the second load and one after it make 51 steps of 0.02 s, or 1.02 s. Loading
  // neither resets the clock nor uses up a frame.
  EXPECT_NEAR(Eng().Time(), 1.02, 1e-12);
  EXPECT_EQ(Eng().FrameCount(), 51);
}

// A crowd that dies and is cloned every frame: each frame every living component updates once,
// in the order they were made, however the list of those to update is kept between frames (the
// dead and those with nothing to call leave it).
TEST_F(LifecycleTest, EveryLivingComponentUpdatesOnceAFrameInTheOrderMadeThroughDeathsAndClones) {
  // The collider has no Update: each clone's turns out to be the empty one on its first frame.
  LoadJson(R"({"templates": [{"name": "Unit", "components": [{"type": "SphereCollider"}, {"type": "Probe"}]}], "objects": []})");
  engine::Scene& scene = Eng().ActiveScene();
  std::vector<Ref<GameObject>> living;
  int made = 0;
  auto make = [&] {
    GameObject& g = scene.Instantiate(*scene.Template("Unit"), {0, 0, 0}, engine::Identity());
    g.GetComponent<Probe>()->label = "u" + std::to_string(made++);
    living.emplace_back(&g);
  };
  for (int i = 0; i < 40; ++i) make();
  std::mt19937 random(29);
  for (int frame = 0; frame < 120; ++frame) {
    std::vector<Ref<GameObject>> dying;
    for (const Ref<GameObject>& g : living)
      if (random() % 6 == 0) {
        g->GetComponent<Probe>()->destroySelfInUpdate = true;  // updates this frame, gone at its end
        dying.push_back(g);
      }
    for (int k = static_cast<int>(random() % 8); k > 0; --k) make();
    std::vector<std::string> want;
    for (const Ref<GameObject>& g : living) want.push_back(g->GetComponent<Probe>()->label + ".Update");
    journal.clear();
    Eng().Step();
    std::vector<std::string> updates;
    for (const std::string& j : journal)
      if (j.ends_with(".Update")) updates.push_back(j);
    ASSERT_EQ(updates, want) << "frame " << frame;
    std::erase_if(living, [](const Ref<GameObject>& g) { return !g; });
    ASSERT_EQ(living.size() + dying.size(), want.size());
  }
}

}  // namespace
