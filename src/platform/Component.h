#pragma once
// A behaviour attached to a scene object. The engine calls its hooks: Awake when it is created
// (or first activated), Start before its first Update, Update every frame while it is active and
// enabled, OnTriggerEnter when a body enters one of its object's trigger volumes, OnDestroy when
// its object goes away. Fields and operations by name come from its TypeInfo.
#include "platform/Object.h"

namespace engine {

class GameObject;
class Collider;
struct TypeInfo;

class Component : public Object {
 public:
  ~Component() override;

  GameObject& Owner() const { return *owner_; }
  const TypeInfo& Type() const { return *type_; }

  bool IsEnabled() const { return enabled_; }
  /// Enables or disables the component; OnEnable / OnDisable follow when its object is active.
  void SetEnabled(bool enabled);
  /// Enabled, and its object active in the hierarchy (inline, with GameObject: the physics, the
  /// animation and the navigation ask it of every component they hold, every frame).
  bool IsActiveAndEnabled() const;
  /// Starts loading what IsActiveAndEnabled reads of the owner (a hint; reads nothing early).
  void PrefetchOwner() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base does nothing and says so: the frame loop stops calling a component that does not
  // override it (most components of a unit only draw or collide).
  virtual void Update() { updates_ = false; }
  virtual void OnDisable() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnDestroy() {}

  // Engine bookkeeping, read by the frame loop.
  bool HasAwoken() const { return awoken_; }
  bool HasStarted() const { return started_; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class Scene;
  GameObject* owner_ = nullptr;  // the object owns this component and outlives it
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool updates_ = true;  // false once the base Update ran: there is nothing to call
  bool enableCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
};

}  // namespace engine
