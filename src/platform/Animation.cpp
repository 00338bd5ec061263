/*
 * Loads animation controllers from JSON and runs their state machines for the registered
 * animators. An Animator registers with its host's AnimationSystem when enabled and holds the
 * parameters, weights and playing states. Step finds each animator's controller through a cache,
 * restarts the animator if needed, then for each layer takes at most one transition, advances the
 * clip and collects the events it passed. The events are sent to the owner once all its layers are
 * done. Names are resolved to indices where possible, and remembered indices are checked against
 * names, layouts or system ids before use.
 */
#include "platform/Animation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneHost.h"

namespace engine {

// The restart counters and the remembered controller and indices are left out: Step works them out
// again.
void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller)
      .Field("parameters", &Animator::parameters)
      .Field("layerWeights", &Animator::layerWeights)
      .Field("currentStates", &Animator::currentStates)
      .Field("stateTimes", &Animator::stateTimes);
}

void Animator::SetBool(std::string_view name, bool value) {
  // A name not seen before changes the parameters' layout, which makes Step look up its condition
  // places again.
  parameters.Set(name, value);
}

bool Animator::GetBool(std::string_view name) const {
  const bool* value = parameters.Find(name);
  return value && *value;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer < 0 || layer > 31) return;  // an impossible layer changes nothing
  // Layers skipped over get weight 0: setting layer 3 on a new animator gives 1, 0, 0 and the new
  // weight.
  if (static_cast<size_t>(layer) >= layerWeights.size()) layerWeights.resize(static_cast<size_t>(layer) + 1, 0.0f);
  layerWeights[static_cast<size_t>(layer)] = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= layerWeights.size()) return 0.0f;
  return layerWeights[static_cast<size_t>(layer)];
}

void Animator::SetController(const ControllerAsset& asset) {
  controller = asset;
  // Counts even when the asset is the same, so setting it again also starts over. The restart
  // happens in the next Step; until then currentStates still holds the old names.
  ++restarts;
}

void Animator::OnEnable() {
  // Enabling again begins at the default states instead of resuming where the animator stopped.
  ++restarts;
  if (SceneHost* h = Owner().Host()) h->GetAnimation().Register(*this);
}

void Animator::OnDisable() {
  if (SceneHost* h = Owner().Host()) h->GetAnimation().Unregister(*this);
}

// ---- controller assets --------------------------------------------------------------------------

AnimControllerDef ParseAnimController(std::string_view text, const std::string& origin, const std::string& name) {
  // Always throws. The checks below depend on that, since the code after them reads the value
  // without testing it again.
  auto fail = [&](const std::string& where, const std::string& what) -> void {
    throw std::runtime_error(origin + ": " + where + ": " + what);
  };
  Json doc;
  try {
    doc = ParseJson(text);
  } catch (const JsonSyntaxError& e) {
    throw std::runtime_error(origin + ": " + e.what());
  }
  AnimControllerDef def;
  def.name = name;
  // The order of the tests matters: each one makes the next access valid.
  if (!doc.is_object() || !doc.contains("layers") || !doc["layers"].is_array() || doc["layers"].empty())
    fail("the top level", "expected {\"layers\": [ ... ]} with at least one layer");
  const Json& layers = doc["layers"];
  for (size_t li = 0; li < layers.size(); ++li) {
    const std::string lw = "layers[" + std::to_string(li) + "]";
    const Json& L = layers[li];
    if (!L.is_object() || !L.contains("states") || !L["states"].is_array() || L["states"].empty())
      fail(lw, "a layer needs a non-empty \"states\" list");
    AnimLayer layer;
    if (L.contains("name") && !L["name"].is_string()) fail(lw + ".name", "expected a text");
    layer.name = L.contains("name") ? L["name"].get<std::string>() : "Layer" + std::to_string(li);
    for (size_t si = 0; si < L["states"].size(); ++si) {
      const std::string sw = lw + ".states[" + std::to_string(si) + "]";
      const Json& S = L["states"][si];
      if (!S.is_object() || !S.contains("name") || !S["name"].is_string()) fail(sw, "a state needs a \"name\"");
      AnimState st;
      st.name = S["name"].get<std::string>();
      if (S.contains("length")) {
        // Written as a negated comparison so that a value that is not a number fails too. The
        // lower bound also means Step always has a positive length to subtract.
        if (!S["length"].is_number() || !(S["length"].get<double>() >= AnimState::kMinLength) ||
            S["length"].get<double>() > AnimState::kMaxLength)
          fail(sw + ".length", "expected a clip length in seconds from 0.001 to 3600");
        st.length = S["length"].get<float>();
      }
      if (S.contains("loop")) {
        if (!S["loop"].is_boolean()) fail(sw + ".loop", "expected true or false");
        st.loop = S["loop"].get<bool>();
      }
      if (S.contains("exitTo")) {
        if (!S["exitTo"].is_string()) fail(sw + ".exitTo", "expected a state name");
        st.exitTo = S["exitTo"].get<std::string>();
      }
      if (S.contains("events")) {
        if (!S["events"].is_array()) fail(sw + ".events", "expected a list");
        if (S["events"].size() > AnimState::kMaxEvents)
          fail(sw + ".events", "at most " + std::to_string(AnimState::kMaxEvents) + " events per state");
        for (size_t ei = 0; ei < S["events"].size(); ++ei) {
          const Json& E = S["events"][ei];
          const std::string ew = sw + ".events[" + std::to_string(ei) + "]";
          if (!E.is_object() || !E.contains("time") || !E["time"].is_number() || !E.contains("op") || !E["op"].is_string())
            fail(ew, "an event needs a \"time\" and an \"op\"");
          const double t = E["time"].get<double>();
          // The length has to be read before the events for this check. A state without one has
          // length 1, so an event at 1.2 is refused.
          if (!(t >= 0) || t > st.length) fail(ew + ".time", "must lie within the clip (0 to its length)");
          st.events.push_back(AnimClipEvent{static_cast<float>(t), E["op"].get<std::string>()});
        }
      }
      // Unique names let a state be found by name alone, which Step relies on when it checks a
      // remembered index.
      for (const auto& other : layer.states)
        if (other.name == st.name) fail(sw, "a second state named \"" + st.name + "\"");
      layer.states.push_back(std::move(st));
    }
    // Used only after all the layer's states are read, so an exit or transition may name a state
    // that comes later in the list.
    auto has = [&](const std::string& n) {
      return std::any_of(layer.states.begin(), layer.states.end(), [&](const AnimState& s) { return s.name == n; });
    };
    if (L.contains("default")) {
      if (!L["default"].is_string() || !has(L["default"].get<std::string>())) fail(lw + ".default", "names no state of the layer");
      const std::string d = L["default"].get<std::string>();
      // Without a "default" the index stays 0, the first state listed.
      for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == d) layer.defaultState = i;
    }
    for (const auto& st : layer.states)
      if (!st.exitTo.empty() && !has(st.exitTo)) fail(lw, "state \"" + st.name + "\" exits to an unknown state \"" + st.exitTo + "\"");
    if (L.contains("transitions")) {
      if (!L["transitions"].is_array()) fail(lw + ".transitions", "expected a list");
      for (size_t ti = 0; ti < L["transitions"].size(); ++ti) {
        const Json& T = L["transitions"][ti];
        const std::string tw = lw + ".transitions[" + std::to_string(ti) + "]";
        if (!T.is_object() || !T.contains("to") || !T["to"].is_string()) fail(tw, "a transition needs \"to\"");
        AnimTransition tr;
        if (T.contains("from") && !T["from"].is_string()) fail(tw + ".from", "expected a state name or \"*\"");
        tr.from = T.contains("from") ? T["from"].get<std::string>() : "*";
        tr.to = T["to"].get<std::string>();
        if (!has(tr.to)) fail(tw + ".to", "names no state of the layer");
        if (tr.from != "*" && !has(tr.from)) fail(tw + ".from", "names no state of the layer");
        if (T.contains("when")) {
          if (!T["when"].is_object()) fail(tw + ".when", "expected {\"parameter\": true|false, ...}");
          for (auto it = T["when"].begin(); it != T["when"].end(); ++it) {
            if (!it.value().is_boolean()) fail(tw + ".when." + it.key(), "expected true or false");
            // The order of this list counts: Step's conditionIndex follows it entry by entry. A
            // transition with no conditions is always met.
            tr.when.emplace_back(it.key(), it.value().get<bool>());
          }
        }
        // Both names were checked above, so toIndex is surely found; for "*" fromIndex keeps
        // kAnyState.
        for (size_t i = 0; i < layer.states.size(); ++i) {
          if (layer.states[i].name == tr.to) tr.toIndex = i;
          if (tr.from != "*" && layer.states[i].name == tr.from) tr.fromIndex = i;
        }
        layer.transitions.push_back(std::move(tr));
      }
    }
    def.layers.push_back(std::move(layer));
  }
  return def;
}

const AnimControllerDef* AnimationSystem::Controller(const std::string& name) {
  // Failures are cached as null too, so a bad name is logged once and its file is not tried again.
  if (auto it = cache_.find(name); it != cache_.end()) return it->second.get();
  std::unique_ptr<AnimControllerDef> def;
  const auto file = assetsFolder_ / "animators" / (name + ".json");
  if (!IsValidSceneName(name)) {
    Log::Error("animation controller \"" + name + "\": not a valid asset name");
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      Log::Error(file.string() + ": cannot read the animation controller");
    } else {
      std::stringstream ss;
      ss << in.rdbuf();
      try {
        def = std::make_unique<AnimControllerDef>(ParseAnimController(ss.str(), file.string(), name));
      } catch (const std::exception& e) {
        // A broken asset ends here as a log entry; Step then skips the animators that use it.
        Log::Error(e.what());
      }
    }
  }
  // Taken before the move empties def. The object itself stays at the same address when its owner
  // goes into the map.
  const AnimControllerDef* out = def.get();
  cache_.emplace(name, std::move(def));
  return out;
}

uint64_t AnimationSystem::NextId() {
  static std::atomic<uint64_t> next{0};
  // Ids start at 1, so the 0 in a new animator matches no system and forces a first lookup.
  return ++next;
}

void AnimationSystem::Register(Animator& a) { animators_.Add(a); }

void AnimationSystem::Unregister(Animator& a) { animators_.Remove(a); }

// Puts each layer on its default state at time 0 and marks the restart as applied. Parameters and
// weights are kept, so a transition may leave the default state in the same step.
void AnimationSystem::Restart(Animator& a, const AnimControllerDef& def) {
  a.currentStates.clear();
  a.stateTimes.clear();
  for (const auto& layer : def.layers) {
    a.currentStates.push_back(layer.states[layer.defaultState].name);
    a.stateTimes.push_back(0);
  }
  a.seenRestarts = a.restarts;
}

void AnimationSystem::Step(const Scene& /*scene*/, float dt) {
  animators_.Compact();
  // A copy: clip events may create or destroy animated objects.
  const std::vector<Ref<Animator>> list = animators_.Entries();
  // The animators lie all over memory, and a crowd's pass waits on them one by one: start the
  // loads ahead, in the order the pass needs them (the slot, then the animator, then what it
  // points at). Only loads are started; nothing is read early that the pass may change.
  constexpr size_t kSlotAhead = 12, kAnimatorAhead = 6, kPartsAhead = 3;
  const size_t count = list.size();
  for (size_t at = 0; at < count; ++at) {
    if (at + kSlotAhead < count) Object::PrefetchSlot(list[at + kSlotAhead].Id());
    if (at + kAnimatorAhead < count)
      if (const Animator* next = list[at + kAnimatorAhead].Get()) next->PrefetchSelf();
    if (at + kPartsAhead < count)
      if (const Animator* next = list[at + kPartsAhead].Get()) next->PrefetchParts();
    const Ref<Animator>& r = list[at];
    Animator* a = r.Get();
    // Tested at its turn, not when the list was copied: events of an earlier animator may have
    // destroyed or disabled this one.
    if (!a || !a->IsActiveAndEnabled() || a->controller.name.empty()) continue;
    // The system id is compared as well as the name, because a pointer from another system's cache
    // may no longer be valid. A null result is remembered too.
    if (a->resolvedBy != id_ || a->resolvedName != a->controller.name) {
      a->resolvedDef = Controller(a->controller.name);
      a->resolvedBy = id_;
      a->resolvedName = a->controller.name;
    }
    const AnimControllerDef* def = a->resolvedDef;
    if (!def) continue;
    // Fields set by name may no longer fit the controller: start it over rather than read past them.
    if (a->seenRestarts != a->restarts || a->currentStates.size() != def->layers.size() ||
        a->stateTimes.size() != def->layers.size())
      Restart(*a, *def);
    // Collected first and sent after the layer loop, so a handler sees finished states and
    // whatever it changes is not overwritten by this step.
    std::vector<std::string> events;
    a->stateIndex.resize(def->layers.size(), 0);
    // The conditions by place: found again only when the parameters' names or the controller
    // changed (a condition on a parameter the animator lacks reads false, as by name).
    if (a->conditionsBy != id_ || a->conditionsDef != def || a->conditionsLayout != a->parameters.Layout()) {
      a->conditionIndex.clear();
      for (const AnimLayer& layer : def->layers)
        for (const AnimTransition& tr : layer.transitions)
          for (const auto& c : tr.when) a->conditionIndex.push_back(a->parameters.IndexOf(c.first));
      a->conditionsBy = id_;
      a->conditionsDef = def;
      a->conditionsLayout = a->parameters.Layout();
    }
    size_t condition = 0;  // the first condition of the layer's first transition
    for (size_t li = 0; li < def->layers.size(); ++li) {
      const AnimLayer& layer = def->layers[li];
      // The state the name says (state names are unique in a layer); the index remembered from
      // the last step saves the search while the name still matches it.
      size_t state = a->stateIndex[li];
      if (state >= layer.states.size() || layer.states[state].name != a->currentStates[li]) {
        // A name that no state of the layer has plays as the default state.
        state = layer.defaultState;
        for (size_t i = 0; i < layer.states.size(); ++i)
          if (layer.states[i].name == a->currentStates[li]) {
            state = i;
            break;
          }
      }
      const size_t layerConditions = condition;
      for (const auto& tr : layer.transitions) {
        const size_t first = condition;
        // Advanced before any skip, so every transition finds its own conditions. With 2, 1 and 3
        // conditions, the transitions start at offsets 0, 2 and 3.
        condition += tr.when.size();
        // A transition into the current state is passed over; otherwise one from "*" would restart
        // its own target on every step while its conditions hold.
        if (tr.toIndex == state || (tr.fromIndex != AnimTransition::kAnyState && tr.fromIndex != state)) continue;
        bool ok = true;
        for (size_t k = 0; k < tr.when.size() && ok; ++k) {
          const int place = a->conditionIndex[first + k];
          // A missing parameter counts as false, so it satisfies a condition that wants false.
          ok = (place >= 0 && a->parameters.ValueAt(static_cast<size_t>(place))) == tr.when[k].second;
        }
        if (!ok) continue;
        // The first match in file order wins, and the break limits a layer to one transition per
        // step.
        state = tr.toIndex;
        a->currentStates[li] = layer.states[state].name;
        a->stateTimes[li] = 0;
        break;
      }
      // The break may have left the count partway, so it is redone from the layer's start. With 2,
      // 1 and 3 conditions, taking the first transition leaves 2, but the next layer begins at 6.
      condition = layerConditions;
      for (const auto& tr : layer.transitions) condition += tr.when.size();
      const AnimState* st = &layer.states[state];
      a->stateIndex[li] = state;
      // Advance the clip and collect the events it passes. A time set from outside that lies off
      // the clip starts it over.
      float before = a->stateTimes[li];
      // The negated form also catches a time that is not a number.
      if (!(before >= 0 && before <= st->length)) before = 0;
      float after = before + dt;
      // The base layer fires its events at any weight; other layers stay silent at weight 0 but
      // still advance.
      const bool fires = a->GetLayerWeight(static_cast<int>(li)) > 0 || li == 0;
      // The start is normally excluded and the end included, so neighbouring steps do not fire an
      // event twice: one at 0.5 fires in the step from 0.25 to 0.5, not in the step from 0.5 to
      // 0.75. The start is included when a clip begins, for events at time 0. Matches are added in
      // the order the state lists them, not by time.
      auto collect = [&](float from, float to, bool includeFrom) {
        if (!fires) return;
        for (const auto& e : st->events)
          if ((includeFrom ? e.time >= from : e.time > from) && e.time <= to) events.push_back(e.op);
      };
      if (st->loop) {
        collect(before, std::min(after, st->length), before == 0);
        // Each pass through the clip fires its events, up to a bound; passes beyond it are skipped
        // with a remainder, so no frame time and no clip length can keep this loop going.
        for (int pass = 0; after > st->length && pass < kMaxPassesPerStep; ++pass) {
          // With length 1, time 0.75 and dt 1.5, after is 2.25. The rest of the first pass is
          // collected above, then one full pass, then 0 to 0.25, and 0.25 is stored.
          after -= st->length;
          collect(0, std::min(after, st->length), true);
        }
        if (after > st->length) {
          after = static_cast<float>(std::fmod(static_cast<double>(after), static_cast<double>(st->length)));
          // An exact multiple is stored as the full length, just as the loop above leaves a clip
          // that stops on its end.
          if (after <= 0) after = st->length;
        }
        a->stateTimes[li] = after;
      } else {
        collect(before, std::min(after, st->length), before == 0);
        // The time past the end is dropped: with length 1, time 0.75 and dt 0.5, the next state
        // starts at 0, not 0.25. Its own events wait for the next step.
        if (after >= st->length && !st->exitTo.empty()) {
          a->currentStates[li] = st->exitTo;
          a->stateTimes[li] = 0;
        } else {
          // A finished clip rests on its end, where the excluded start keeps its last events from
          // firing again.
          a->stateTimes[li] = std::min(after, st->length);
        }
      }
    }
    for (const std::string& op : events) {
      if (!r) break;  // an event destroyed the object: later events of this frame go with it
      a->Owner().SendMessage(op);
    }
  }
}

}  // namespace engine
