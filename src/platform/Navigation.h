#pragma once
// Navigation: agents walk over the level's walkable area (a NavSurface) around its static
// obstacles (NavObstacle footprints), slow to a stop at their stopping distance and keep apart
// from each other. The system runs in the late phase of every frame, in registration order, so
// the same inputs give the same walk.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

class Scene;

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;          ///< world units per second [>= 0]
  float stoppingDistance = 0;  ///< stops this close to the destination [>= 0]
  float radius = 0.5f;         ///< keeps this far from other agents [>= 0]
  float angularSpeed = 720;    ///< degrees per second when turning to face its way [>= 0]
  Vec3 destination{0, 0, 0};
  bool hasPath = false;        ///< a destination was set and has not been cleared
  Vec3 velocity{0, 0, 0};      ///< world units per second in the last step; exactly zero when stopped

  static void Describe(TypeBuilder<NavMeshAgent>& t);
  void OnEnable() override;
  void OnDisable() override;
  void SetDestination(Vec3 target);
  void ResetPath();
  float RemainingDistance() const;

  // Path state, kept by the navigation system.
  std::vector<Vec3> corners;  ///< waypoints still ahead, the last one at (or nearest to) the destination
  Vec3 pathFor{1e30f, 0, 0};  ///< destination the corners were planned for
};

/// The walkable area: a rectangle on the XZ plane at the object's height.
class NavSurface : public Component {
 public:
  Vec2 size{100, 100};   ///< extent along X and Z, centred on the object [> 0]
  float cellSize = 0.5f; ///< planning grid resolution [> 0]
  float agentRadius = 0.5f;  ///< obstacles are grown by this much for planning [>= 0]
  static void Describe(TypeBuilder<NavSurface>& t);
  void OnEnable() override;
};

/// A static obstacle agents walk around: a box footprint (object's scale and rotation apply).
class NavObstacle : public Component {
 public:
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};
  static void Describe(TypeBuilder<NavObstacle>& t);
  void OnEnable() override;
  void OnDisable() override;
};

class NavigationSystem {
 public:
  /// Moves the scene's agents (those it registered) by dt; asks nothing of whoever runs it.
  void Step(const Scene& scene, float dt);
  void Register(NavMeshAgent& a);
  void Unregister(NavMeshAgent& a);
  void Register(NavSurface& s);
  void Register(NavObstacle& o);
  void Unregister(NavObstacle& o);
  void MarkObstaclesDirty() { gridDirty_ = true; }
  /// Plans a path on the current grid (for tests and tools); empty when none exists.
  std::vector<Vec3> PlanPath(Vec3 from, Vec3 to);
  bool IsBlocked(Vec3 point);
  void Clear();

 private:
  struct Grid {
    Vec3 origin{0, 0, 0};  // corner at minimum X and Z
    float cell = 0.5f;
    int w = 0, h = 0;
    float height = 0;
    std::vector<uint8_t> blocked;
    bool valid = false;
  };
  void Rebuild();
  bool CellOf(Vec3 p, int& x, int& z) const;
  bool Blocked(int x, int z) const;
  Vec3 CellCenter(int x, int z) const;
  bool LineClear(Vec3 a, Vec3 b) const;
  bool SegmentClear(Vec3 a, Vec3 b) const;
  bool BlockedAt(Vec3 p) const;  ///< on the grid as it stands
  bool NearestFree(int& x, int& z) const;
  std::vector<Vec3> AStar(Vec3 from, Vec3 to);
  /// One agent's walk along its path this step.
  void Walk(NavMeshAgent& a, float dt);
  /// Keeps the walked agents apart, on the packed arrays of walked_.
  void Separate();
  /// `p`: where the agent stands now.
  void PushOutOfObstacles(NavMeshAgent& a, Vec3 p);

  uint64_t ObstacleSignature();

  Registrations<NavMeshAgent> agents_;
  std::vector<Ref<NavSurface>> surfaces_;
  std::vector<Ref<NavObstacle>> obstacles_;
  // The agents this step walked, in registration order, with what the later passes read of
  // them side by side; and those passes' working lists, kept from step to step.
  struct Walked {
    std::vector<NavMeshAgent*> agents;
    std::vector<Vec3> pos;  // world positions, as the objects read them back
    std::vector<float> radius;
    std::vector<Vec3> velocity;
    std::vector<int> cellX, cellZ;
    std::vector<uint32_t> cellStart, fill, members;
    std::vector<float> memberX, memberZ, memberRadius;  // of members[k], in the cells' order
    std::vector<Vec3> push;
  };
  Walked walked_;
  Grid grid_;
  bool gridDirty_ = true;
  uint64_t obstacleSignature_ = 0;
};

}  // namespace engine
