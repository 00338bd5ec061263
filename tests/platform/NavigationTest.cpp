#include "platform/Navigation.h"

#include <cmath>
#include <functional>

#include "TestSupport.h"

namespace {
using namespace testing_support;

const char* kField = R"({"objects": [
  {"name": "Ground", "components": [{"type": "NavSurface", "size": [40, 40], "cellSize": 0.5, "agentRadius": 0.5}]},
  {"name": "Wall", "position": [0, 0, 0], "components": [{"type": "NavObstacle", "size": [12, 2, 1]}]},
  {"name": "A", "position": [0, 0, -8], "components": [{"type": "NavMeshAgent", "speed": 4, "stoppingDistance": 1}]},
  {"name": "B", "position": [0.1, 0, -8], "components": [{"type": "NavMeshAgent", "speed": 4, "stoppingDistance": 1}]}
]})";

class NavigationTest : public EngineTest {
 protected:
  void SetUp() override { LoadJson(kField); }
  engine::NavMeshAgent& Agent(const char* name) { return Comp<engine::NavMeshAgent>(name); }
  static bool InsideWall(engine::Vec3 p) { return std::fabs(p.x) < 6 && std::fabs(p.z) < 0.5f; }
  static bool Finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};

TEST_F(NavigationTest, AgentWalksAroundAnObstacleAndStopsAtItsStoppingDistance) {
  Agent("B").SetEnabled(false);
  Agent("A").SetDestination({0, 0, 8});
  bool crossedWall = false;
  for (int i = 0; i < 400; ++i) {
    Eng().Step();
    crossedWall = crossedWall || InsideWall(Obj("A").Position());
  }
  EXPECT_FALSE(crossedWall);
  const engine::Vec3 p = Obj("A").Position();
  EXPECT_LE(glm::length(engine::Vec3(0, 0, 8) - p), 1.0f + 1e-3f);
  EXPECT_GT(glm::length(engine::Vec3(0, 0, 8) - p), 0.9f);  // it stops at the distance, not on the spot
  EXPECT_EQ(Agent("A").velocity, engine::Vec3(0));
  EXPECT_TRUE(Agent("A").hasPath);
  // The disabled agent never moved.
  EXPECT_EQ(Obj("B").Position(), engine::Vec3(0.1f, 0, -8));
}

TEST_F(NavigationTest, ARaisedDestinationStillCountsItsHeight) {
  // A wall lifted half a unit off the ground: the agent must come close enough over the ground
  // for the straight line, height included, to be within its stopping distance.
  Agent("B").SetEnabled(false);
  Agent("A").stoppingDistance = 1.3f;
  Agent("A").SetDestination({3, 0.5f, -8});
  Eng().RunFor(3);
  EXPECT_LE(glm::length(engine::Vec3(3, 0.5f, -8) - Obj("A").Position()), 1.3f);
  EXPECT_EQ(Agent("A").velocity, engine::Vec3(0));
}

TEST_F(NavigationTest, AgentsKeepApartInsteadOfStacking) {
  Agent("A").stoppingDistance = 0;
  Agent("B").stoppingDistance = 0;
  Agent("A").SetDestination({10, 0, -8});
  Agent("B").SetDestination({10, 0, -8});
  Eng().RunFor(6);
  EXPECT_GT(glm::length(Obj("A").Position() - Obj("B").Position()), 0.9f);
}

TEST_F(NavigationTest, TheSameInputsWalkTheSameWay) {
  std::vector<engine::Vec3> first;
  for (int run = 0; run < 2; ++run) {
    LoadJson(kField);
    Agent("A").SetDestination({3, 0, 9});
    Agent("B").SetDestination({-3, 0, 9});
    Eng().RunFrames(120);
    const engine::Vec3 a = Obj("A").Position(), b = Obj("B").Position();
    if (run == 0) {
      first = {a, b};
    } else {
      EXPECT_EQ(first[0], a);
      EXPECT_EQ(first[1], b);
    }
  }
}

}  // namespace

namespace {
// Values no content should hold but a file or a scenario can: an agent radius near the float
// limit, positions past 2^31 cells, destinations at the float limit. Every conversion to a grid
// cell saturates, so each step runs to its end, positions, velocities and path corners stay
// numbers, and the agent that stands on the surface stays on it (an index that wrapped would
// throw it far off; the sanitizer build also stops at the overflow itself).
TEST_F(NavigationTest, HugeRadiiAndFarPositionsStepWithoutOverflow) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"a huge agent radius on the surface", [this] {
         Comp<engine::NavSurface>("Ground").agentRadius = 3.4e38f;
         Agent("A").SetDestination({0, 0, 8});
       }},
      {"huge agent radii", [this] {
         Agent("A").radius = 3.4e38f;
         Agent("B").radius = 3.4e38f;
         Agent("A").SetDestination({0, 0, 8});
       }},
      {"an agent 2^31 cells away", [this] {
         Obj("B").SetPosition({2147483648.0f, 0, -2147483648.0f});
         Agent("A").SetDestination({0, 0, 8});
         Agent("B").SetDestination({0, 0, 8});
       }},
      {"a destination at the float limit", [this] { Agent("A").SetDestination({3.4e38f, 0, -3.4e38f}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.spoil();
    const int64_t before = Eng().FrameCount();
    for (int i = 0; i < 5; ++i) {
      Eng().Step();
      for (const char* name : {"A", "B"}) {
        const engine::NavMeshAgent& agent = Agent(name);
        EXPECT_TRUE(Finite(Obj(name).Position())) << name << " at step " << i;
        EXPECT_TRUE(Finite(agent.velocity)) << name << " at step " << i;
        for (const engine::Vec3& corner : agent.corners) EXPECT_FALSE(std::isnan(corner.x) || std::isnan(corner.z)) << name;
      }
      // A starts on the surface: a cell index that wrapped would throw it far off.
      const engine::Vec3 a = Obj("A").Position();
      EXPECT_TRUE(std::fabs(a.x) <= 20 && std::fabs(a.z) <= 20) << "A left the surface: " << a.x << ", " << a.z;
    }
    EXPECT_EQ(Eng().FrameCount() - before, 5) << "every step ran to its end";
  }
}
}  // namespace

class NavigationPushOutTest : public EngineTest {};

TEST_F(NavigationPushOutTest, AnAgentPutBackOutOfAnObstaclePlansAgainFromWhereItStands) {
  // An agent shoved into a rock's margin (by a crowd) is put back on the nearest free cell. The
  // path it planned from afar would lead it into the margin again at every step; it must go round.
  LoadJson(R"({"objects": [
    {"name": "Ground", "position": [0, 0, 20], "components": [{"type": "NavSurface", "size": [40, 100], "cellSize": 0.5, "agentRadius": 0.5}]},
    {"name": "Rock", "position": [0, 0, 24], "components": [{"type": "NavObstacle", "size": [3, 2, 2]}]},
    {"name": "A", "position": [0.18, 0, 30.4], "components": [{"type": "NavMeshAgent", "speed": 3.7, "stoppingDistance": 1}]}
  ]})");
  Comp<engine::NavMeshAgent>("A").SetDestination({-3, 0, -10});
  Eng().Step();
  Obj("A").SetPosition({-1.4f, 0, 25.4f});
  Eng().RunFor(3);
  EXPECT_LT(Obj("A").Position().z, 22.0f) << "still at " << Obj("A").Position().x << ", " << Obj("A").Position().z;
}

// Two units standing shoulder to shoulder (arrived, shooting) in the way of a third: it goes round
// them to its goal. It used to walk into the pair for ever, put back by the pair every frame.
TEST_F(NavigationPushOutTest, AnAgentGoesRoundAgentsStandingInItsWay) {
  LoadJson(R"({"objects": [
    {"name": "Ground", "components": [{"type": "NavSurface", "size": [40, 40], "cellSize": 0.5, "agentRadius": 0.5}]},
    {"name": "Left", "position": [-0.45, 0, 0], "components": [{"type": "NavMeshAgent", "speed": 4}]},
    {"name": "Right", "position": [0.45, 0, 0], "components": [{"type": "NavMeshAgent", "speed": 4}]},
    {"name": "Walker", "position": [0, 0, -4], "components": [{"type": "NavMeshAgent", "speed": 3, "stoppingDistance": 1}]}
  ]})");
  Comp<engine::NavMeshAgent>("Walker").SetDestination({0, 0, 6});
  Eng().RunFor(10);
  const engine::Vec3 p = Obj("Walker").Position();
  EXPECT_LE(glm::length(engine::Vec3(0, 0, 6) - p), 1.0f + 1e-3f) << "held at " << p.x << ", " << p.z;
  EXPECT_EQ(Obj("Left").Position(), engine::Vec3(-0.45f, 0, 0)) << "a unit standing its ground was moved";
}

// Three soldiers came along a broken wall to its opening, each planned round the same corner of
// the rock, and met there: each stood about half a metre from the corner, put back by the other
// two as far as it stepped, for good (they were seen so for five minutes of a battle). Two of them
// already see the way through the opening; they must go on, and then the third gets its corner.
TEST_F(NavigationPushOutTest, AgentsMeetingAtTheSameCornerGoOnRoundIt) {
  LoadJson(R"({"objects": [
    {"name": "Ground", "position": [0, 0, 20], "components": [{"type": "NavSurface", "size": [40, 100], "cellSize": 0.5, "agentRadius": 0.5}]},
    {"name": "WallWest", "position": [-16, 0, 15], "components": [{"type": "NavObstacle", "size": [6, 2, 1.6]}]},
    {"name": "WallMiddle", "position": [-2, 0, 15], "components": [{"type": "NavObstacle", "size": [8, 2, 1.6]}]},
    {"name": "WallEast", "position": [12, 0, 15], "components": [{"type": "NavObstacle", "size": [6, 2, 1.6]}]},
    {"name": "S4", "position": [2.8, 0, 17.3], "components": [{"type": "NavMeshAgent", "speed": 2.4, "stoppingDistance": 1, "radius": 0.45}]},
    {"name": "S6", "position": [3.2, 0, 16.4], "components": [{"type": "NavMeshAgent", "speed": 2.5, "stoppingDistance": 1, "radius": 0.45}]},
    {"name": "S9", "position": [2.3, 0, 16.5], "components": [{"type": "NavMeshAgent", "speed": 2.3, "stoppingDistance": 1, "radius": 0.45}]}
  ]})");
  const engine::Vec3 goal(6, 0, -10);
  // The way each planned while it walked along the wall: round the middle rock's east corner.
  const std::vector<engine::Vec3> alongTheWall = Eng().GetNavigation().PlanPath({0, 0, 16.75f}, goal);
  ASSERT_EQ(alongTheWall.size(), 2u);
  const char* names[] = {"S4", "S6", "S9"};
  for (const char* n : names) {
    auto& a = Comp<engine::NavMeshAgent>(n);
    a.SetDestination(goal);
    a.corners = alongTheWall;
    a.pathFor = goal;
  }
  Eng().RunFor(20);
  for (const char* n : names) {
    const engine::Vec3 p = Obj(n).Position();
    EXPECT_LE(glm::length(goal - p), 1.0f + 1e-3f) << n << " held at " << p.x << ", " << p.z;
  }
}

// A hurdle set down right against a rock: its spot lies in the rock's margin, so the way there
// ends on the nearest free cell. A soldier sent to it stopped its stopping distance short of that
// cell, further than that from the hurdle, and never arrived (it stood so for five minutes of a
// battle). It must come within its stopping distance of the hurdle.
TEST_F(NavigationPushOutTest, AnAgentSentIntoAnObstaclesMarginComesWithinReach) {
  LoadJson(R"({"objects": [
    {"name": "Ground", "position": [0, 0, 20], "components": [{"type": "NavSurface", "size": [40, 100], "cellSize": 0.5, "agentRadius": 0.5}]},
    {"name": "Wall", "position": [0, 0, 15], "components": [{"type": "NavObstacle", "size": [8, 2, 1.6]}]},
    {"name": "Soldier", "position": [-6, 0, 12], "components": [{"type": "NavMeshAgent", "speed": 2.4, "stoppingDistance": 1.3, "radius": 0.45}]}
  ]})");
  const engine::Vec3 hurdle(-3.107f, 0, 14.0f);
  ASSERT_TRUE(Eng().GetNavigation().IsBlocked(hurdle));
  Comp<engine::NavMeshAgent>("Soldier").SetDestination(hurdle);
  Eng().RunFor(6);
  const engine::Vec3 p = Obj("Soldier").Position();
  EXPECT_LE(glm::length(hurdle - p), 1.3f) << "stopped at " << p.x << ", " << p.z;
}

// An agent carried on another agent's object (a rider on a walking mount) moves when its carrier
// walks, and the carrier may walk after it in the frame (it registered later). The agents kept
// apart must be kept apart from where each really stands once everyone walked, not from where
// the carried one stood before its carrier moved it.
TEST_F(NavigationTest, AnAgentCarriedByAWalkingAgentIsKeptApartFromWhereItStands) {
  LoadJson(R"({"objects": [
    {"name": "Mount", "components": [{"type": "NavMeshAgent", "speed": 1, "angularSpeed": 0}], "children": [
      {"name": "Rider", "position": [1, 0, 0], "components": [{"type": "NavMeshAgent"}]}]},
    {"name": "Walker", "position": [1.5, 0, 0], "components": [{"type": "NavMeshAgent", "speed": 1}]}
  ]})");
  // The mount registers again, last: the rider and the walker take their steps before it.
  Comp<engine::NavMeshAgent>("Mount").SetEnabled(false);
  Comp<engine::NavMeshAgent>("Mount").SetEnabled(true);
  Comp<engine::NavMeshAgent>("Mount").SetDestination({10, 0, 0});
  Comp<engine::NavMeshAgent>("Walker").SetDestination({10, 0, 0});
  Eng().Step();
  const engine::Vec3 rider = Obj("Mount/Rider").Position(), walker = Obj("Walker").Position();
  ASSERT_GT(rider.x, 1.0f);  // the mount moved it
  // The rider stands (no way of its own), so the walker alone makes way, to touching distance.
  EXPECT_NEAR(glm::length(walker - rider), 1.0f, 1e-4f);
}
