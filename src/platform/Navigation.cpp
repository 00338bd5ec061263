#include "platform/Navigation.h"

#include "platform/GameObject.h"

namespace engine {

void NavMeshAgent::Describe(TypeBuilder<NavMeshAgent>& t) {
  t.Field("speed", &NavMeshAgent::speed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("radius", &NavMeshAgent::radius)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("destination", &NavMeshAgent::destination)
      .Field("hasPath", &NavMeshAgent::hasPath)
      .Field("velocity", &NavMeshAgent::velocity);
}

void NavMeshAgent::SetDestination(Vec3 target) {
  destination = target;
  hasPath = true;
}

void NavMeshAgent::ResetPath() {
  hasPath = false;
  velocity = Vec3(0);
}

float NavMeshAgent::RemainingDistance() const { return glm::length(destination - Owner().Position()); }

}  // namespace engine
