#include "platform/Animation.h"

#include <algorithm>

namespace engine {

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller).Field("parameters", &Animator::parameters).Field("layerWeights", &Animator::layerWeights);
}

void Animator::SetBool(std::string_view name, bool value) {
  auto it = parameters.find(name);
  if (it == parameters.end())
    parameters.emplace(std::string(name), value);
  else
    it->second = value;
}

bool Animator::GetBool(std::string_view name) const {
  auto it = parameters.find(name);
  return it != parameters.end() && it->second;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer < 0 || layer > 31) return;  // an impossible layer changes nothing
  if (static_cast<size_t>(layer) >= layerWeights.size()) layerWeights.resize(static_cast<size_t>(layer) + 1, 0.0f);
  layerWeights[static_cast<size_t>(layer)] = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= layerWeights.size()) return 0.0f;
  return layerWeights[static_cast<size_t>(layer)];
}

void Animator::SetController(const ControllerAsset& asset) {
  controller = asset;
  ++restarts;
}

void Animator::OnEnable() { ++restarts; }

}  // namespace engine
