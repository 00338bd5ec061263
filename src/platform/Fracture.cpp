#include "platform/Fracture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/SceneHost.h"
#include "platform/Time.h"

namespace engine {

void FracturableBody::Describe(TypeBuilder<FracturableBody>& t) {
  t.Field("pieces", &FracturableBody::pieces)
      .Field("pieceSize", &FracturableBody::pieceSize)
      .Field("force", &FracturableBody::force)
      .Field("color", &FracturableBody::color)
      .Field("activated", &FracturableBody::activated)
      .Field("demolished", &FracturableBody::demolished)
      .Op("Activate", &FracturableBody::Activate)
      .Op("Demolish", &FracturableBody::Demolish);
}

void FracturableBody::Demolish() {
  if (demolished) return;
  demolished = true;
  activated = true;
  Scene* scene = Owner().OwnerScene();
  if (!scene || Owner().IsTemplate()) return;
  SceneHost* host = Owner().Host();
  if (!host) throw std::logic_error("no engine is running");
  Random& rng = host->GetRandom();
  const Vec3 at = Owner().Position();
  const Vec3 extent = glm::abs(Owner().LossyScale());
  const int n = std::clamp(pieces, 0, 64);
  for (int i = 0; i < n; ++i) {
    GameObject& g = scene->CreateObject(Owner().name + "-piece" + std::to_string(i));
    // Each draw is its own statement: the order in which a call's arguments are worked out is
    // the compiler's own choice (the desktop's and the browser's compilers choose differently),
    // and the pieces must fly the same everywhere for a replay to replay. The order is the one
    // the desktop build has always drawn in: last argument first.
    const float oz = rng.Range(-0.5f, 0.5f);
    const float oy = rng.Range(0.0f, 1.0f);
    const float ox = rng.Range(-0.5f, 0.5f);
    const Vec3 offset(ox * extent.x, oy * extent.y, oz * extent.z);
    g.SetPosition(at + offset);
    auto& p = g.AddComponent<FracturePiece>();
    Vec3 out = offset;
    out.y = 0;
    if (glm::length(out) < 1e-3f) out = Vec3(1, 0, 0);
    out = glm::normalize(out);
    const float up = rng.Range(0.5f, 1.2f);
    const float outward = rng.Range(0.5f, 1.0f);
    p.velocity = out * force * outward + Vec3(0, force * up, 0);
    const float sz = rng.Range(-360.0f, 360.0f);
    const float sy = rng.Range(-360.0f, 360.0f);
    const float sx = rng.Range(-360.0f, 360.0f);
    p.spin = Vec3(sx, sy, sz);
    p.groundY = at.y;
    p.size = pieceSize;
    p.color = color;
  }
}

void FracturePiece::Describe(TypeBuilder<FracturePiece>& t) {
  t.Field("velocity", &FracturePiece::velocity)
      .Field("spin", &FracturePiece::spin)
      .Field("groundY", &FracturePiece::groundY)
      .Field("size", &FracturePiece::size)
      .Field("color", &FracturePiece::color)
      .Field("settled", &FracturePiece::settled);
}

void FracturePiece::Update() {
  if (settled) return;
  const float dt = Time::DeltaTime();
  GameObject& g = Owner();
  velocity.y -= 9.81f * dt;
  Vec3 p = g.Position() + velocity * dt;
  g.Rotate(spin * dt);
  // The position is the piece's centre, so it rests half an edge above the ground.
  const float rest = groundY + size * 0.5f;
  if (p.y <= rest) {
    p.y = rest;
    // A landing at (2, -5, 0) leaves at (1.2, 1.5, 0).
    velocity = Vec3(velocity.x * 0.6f, -velocity.y * 0.3f, velocity.z * 0.6f);
    spin *= 0.6f;
    // Tested only on ground contact, so a slow piece at the top of its arc keeps falling.
    if (glm::length(velocity) < 0.3f) {
      velocity = Vec3(0);
      settled = true;
    }
  }
  g.SetPosition(p);
}

}  // namespace engine
