#pragma once
// The animation component of a unit: bool parameters, layer weights and the controller asset it
// plays. The controller's state machine (states, clips, transitions and clip events) runs in the
// animation service; this component is what the game reads and writes.
#include <map>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace engine {

/// A reference to an animation controller asset by name (assets/animators/<name>.json).
struct ControllerAsset {
  std::string name;
  friend bool operator==(const ControllerAsset&, const ControllerAsset&) = default;
};
template <>
struct FieldCodec<ControllerAsset> {
  static Json ToJson(const ControllerAsset& v) { return v.name.empty() ? Json(nullptr) : Json(v.name); }
  static void FromJson(ControllerAsset& v, const Json& j, LoadContext&) {
    if (j.is_null()) {
      v.name.clear();
      return;
    }
    if (!j.is_string()) throw FieldError("expected the name of an animation controller, got " + j.dump());
    v.name = j.get<std::string>();
  }
  static void Copy(ControllerAsset& d, const ControllerAsset& s, const CloneMap&) { d = s; }
};

class Animator : public Component {
 public:
  ControllerAsset controller;
  std::map<std::string, bool, std::less<>> parameters;  ///< bool parameters by name
  std::vector<float> layerWeights{1.0f};                ///< layer 0 is the base layer [0, 1]

  static void Describe(TypeBuilder<Animator>& t);

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;
  /// Installs another controller asset; the state machine starts over.
  void SetController(const ControllerAsset& asset);

  void OnEnable() override;
  /// Bumped whenever the state machine must start over (enable, controller change).
  int restarts = 0;
};

}  // namespace engine
