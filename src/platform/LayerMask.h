#pragma once
// A set of physics layers as scene data: a list of layer names (["GD", "Enemy"]) or a raw bit
// mask. Names are turned into layer indices when the file is read, so a typo names a new layer
// rather than silently matching nothing; the dump writes the names back.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Physics.h"
#include "platform/TypeInfo.h"

namespace engine {

struct LayerMask {
  uint32_t value = 0;
  bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1u << layer)); }
};

template <>
struct FieldCodec<LayerMask> {
  static Json ToJson(const LayerMask& m) {
    // Names in alphabetical order: layer indices follow the order in which the process first met
    // each name, and a dump (and a replay's digest) must not depend on what ran before.
    std::vector<std::string> names;
    Json out = Json::array();
    for (int i = 0; i < 32; ++i)
      if (m.Contains(i)) {
        std::string name = Layers::LayerToName(i);
        if (name.empty())
          out.push_back(i);
        else
          names.push_back(std::move(name));
      }
    std::sort(names.begin(), names.end());
    Json named = Json::array();
    for (auto& n : names) named.push_back(std::move(n));
    for (auto& e : out) named.push_back(std::move(e));
    return named;
  }
  static void FromJson(LayerMask& m, const Json& j, LoadContext&) {
    if (j.is_number_integer() && j.get<int64_t>() >= 0 && j.get<int64_t>() <= 0xffffffffLL) {
      m.value = j.get<uint32_t>();
      return;
    }
    if (!j.is_array()) throw FieldError("expected a list of layer names or a bit mask, got " + j.dump());
    LayerMask out;
    for (const auto& e : j) {
      int layer = -1;
      if (e.is_string())
        layer = Layers::NameToLayer(e.get<std::string>());
      else if (e.is_number_integer() && e.get<int64_t>() >= 0 && e.get<int64_t>() < 32)
        layer = e.get<int>();
      if (layer < 0) throw FieldError("expected a layer name or a layer number from 0 to 31, got " + e.dump());
      out.value |= 1u << layer;
    }
    m = out;
  }
  static void Copy(LayerMask& d, const LayerMask& s, const CloneMap&) { d = s; }
};

}  // namespace engine
