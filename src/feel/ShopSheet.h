#pragma once
// The upgrade panel has two layouts. On the home and end screens it is the big centred panel the
// scene authors; while the battle runs it becomes a compact sheet just above the action row, so
// the clash stays in view. Each place names one object of the panel and where it goes in the
// sheet (its rectangle, its text size, a sign in place of its word, or hidden there); the authored
// layout is kept from the scene's creation and put back when the battle is over. It moves UI only: what the entries sell,
// their prices and their labels' texts are the shop's own.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "flow/FeelEvents.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace game {

/// Where one object of the panel goes in the battle's sheet.
struct SheetPlace {
  engine::Ref<engine::GameObject> object;
  engine::Vec2 anchorMin{0.5f, 0.5f};
  engine::Vec2 anchorMax{0.5f, 0.5f};
  engine::Vec2 pivot{0.5f, 0.5f};
  engine::Vec2 anchoredPosition{0, 0};
  engine::Vec2 sizeDelta{100, 100};
  float fontSize = 0;   ///< its text's size in the sheet; 0 keeps the authored size
  /// Its text in the sheet (a sign where the sheet has no room for a word); empty keeps the authored text.
  std::string text;
  bool hidden = false;  ///< not shown in the sheet (its rectangle is then left alone)
  /// Mirrored left-right in its parent for the left hand ("Settings.LeftHanded"): the sheet's
  /// columns, so its close button stands over the mirrored row's SHOP.
  bool mirrors = false;

  static constexpr auto Fields() {
    return std::make_tuple(engine::Member("object", &SheetPlace::object), engine::Member("anchorMin", &SheetPlace::anchorMin),
                           engine::Member("anchorMax", &SheetPlace::anchorMax), engine::Member("pivot", &SheetPlace::pivot),
                           engine::Member("anchoredPosition", &SheetPlace::anchoredPosition),
                           engine::Member("sizeDelta", &SheetPlace::sizeDelta), engine::Member("fontSize", &SheetPlace::fontSize),
                           engine::Member("text", &SheetPlace::text),
                           engine::Member("hidden", &SheetPlace::hidden),
                           engine::Member("mirrors", &SheetPlace::mirrors));
  }
};

class ShopSheet : public engine::Component {
 public:
  std::vector<SheetPlace> places;

  static void Describe(engine::TypeBuilder<ShopSheet>& t);
  void Awake() override;
  void OnDestroy() override;
  void OnStateChange(const StateChangeEvent& e);

  /// Lays the panel out as the sheet (true, for the stored hand) or as authored (false).
  void Apply(bool sheet);
  bool InSheet() const { return inSheet_; }

 private:
  /// The authored layout of a place, as the scene made it.
  struct Authored {
    engine::Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    float fontSize = 0;
    std::string text;
    bool active = true;
  };
  std::vector<Authored> authored_;  ///< one per place; unusable places are skipped
  std::vector<bool> usable_;
  bool inSheet_ = false;
  bool subscribed_ = false;
};

}  // namespace game
