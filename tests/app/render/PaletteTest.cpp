// The colour-blind-safe palette, on the shipped troops and enemies: the setting picks it, it
// changes only the side colours, it keeps the sides apart for the common colour-vision
// deficiencies, and with the setting off every look is drawn in its authored colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "GameModule.h"
#include "TestSupport.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/DrawList.h"
#include "feel/Settings.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Look.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"

namespace {
using testing_support::ShippedAssets;
using testing_support::ShippedSessionOptions;

using app::render::DrawList;
using app::render::Palette;
using engine::Color;

using Matrix = std::array<std::array<double, 3>, 3>;
struct Vision {
  const char* name;
  Matrix m;  ///< on linear RGB (full-strength simulations after Machado, Oliveira and Fernandes)
};
constexpr Vision kVisions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

// CIELAB (D65) of an sRGB colour as an eye with this vision sees it.
std::array<double, 3> LabSeen(Color c, const Matrix& m) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const std::array<double, 3> in{linear(c.r), linear(c.g), linear(c.b)};
  std::array<double, 3> rgb{};
  for (size_t i = 0; i < 3; ++i) rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
  const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.9505;
  const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.089;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

std::vector<Color> Colours(const DrawList& list) {
  std::vector<Color> out;
  for (const auto& mesh : list.solids)
    for (const auto& it : mesh) out.push_back(it.color);
  return out;
}
bool Has(const std::vector<Color>& colours, Color c) { return std::find(colours.begin(), colours.end(), c) != colours.end(); }
void AuthoredColours(const engine::GameObject& g, std::vector<Color>& out) {
  for (const auto& c : g.Components())
    if (const auto* look = dynamic_cast<const engine::Look*>(c.get()); look && look->IsEnabled()) out.push_back(look->color);
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (const engine::GameObject* child = g.Child(i); child && child->ActiveSelf()) AuthoredColours(*child, out);
}

TEST(Palette, TheSettingRecoloursOnlyTheSidesAndKeepsThemApartForEveryEye) {
  game::RegisterGameTypes();
  testing_support::TempDir prefs;
  app::SessionOptions o = ShippedSessionOptions(prefs.path);
  app::Session session(o);
  std::string error;
  ASSERT_TRUE(session.Load(error)) << error;
  engine::Engine& eng = session.Engine();

  // The stored setting picks the palette; a damaged value falls back to the standard one.
  const std::pair<int32_t, Palette> stored[] = {{0, Palette::Standard}, {1, Palette::ColourBlind}, {7, Palette::Standard}};
  EXPECT_EQ(app::render::PaletteFor(eng.Prefs()), Palette::Standard) << "nothing stored";
  for (const auto& [value, palette] : stored) {
    eng.Prefs().SetInt(game::settings::kColourBlind.key, value);
    EXPECT_EQ(app::render::PaletteFor(eng.Prefs()), palette) << value;
  }

  const auto& standard = app::render::SideColoursOf(Palette::Standard);
  const auto& safe = app::render::SideColoursOf(Palette::ColourBlind);
  struct Unit {
    const char* name;
    Color body, safeBody;
  };
  const Unit units[] = {{"MelleAttackChar", standard.troop, safe.troop},
                        {"PanelForceChar_L3", standard.troop, safe.troop},
                        {"EnemySoldier", standard.enemy, safe.enemy},
                        {"EnemyHorseArcher", standard.enemy, safe.enemy}};
  const std::pair<Color, Color> sides[] = {{standard.troop, safe.troop}, {standard.troopDark, safe.troopDark},
                                           {standard.enemy, safe.enemy}, {standard.enemyDark, safe.enemyDark}};
  engine::Scene& scene = eng.ActiveScene();
  for (const Unit& u : units) {
    SCOPED_TRACE(u.name);
    const engine::GameObject* tmpl = scene.Template(u.name);
    ASSERT_NE(tmpl, nullptr);
    const engine::GameObject& unit = scene.Instantiate(*tmpl, {0, 0, 30}, engine::Identity());
    DrawList off, on;
    app::render::CollectObject(unit, 0, off, Palette::Standard);
    app::render::CollectObject(unit, 0, on, Palette::ColourBlind);
    const std::vector<Color> a = Colours(off), b = Colours(on);
    // Off: every look in its authored colour, and the content's side colour is the palette's.
    std::vector<Color> authored;
    AuthoredColours(unit, authored);
    for (const Color& c : a) EXPECT_TRUE(Has(authored, c)) << c.r << " " << c.g << " " << c.b;
    for (const Color& c : authored) EXPECT_TRUE(Has(a, c)) << c.r << " " << c.g << " " << c.b;
    EXPECT_TRUE(Has(a, u.body)) << "the content's side colour is not the standard palette's";
    // On: the same solids, the side colours swapped for the safe ones and nothing else touched.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(Has(b, u.safeBody));
    EXPECT_FALSE(Has(b, u.body));
    for (size_t i = 0; i < a.size(); ++i) {
      Color want = a[i];
      for (const auto& [from, to] : sides)
        if (a[i] == from) want = to;
      EXPECT_EQ(b[i], want) << i;
    }
  }

  // The safe palette's pairs, as each eye sees them: far apart, the bodies in lightness too.
  struct Pair {
    const char* what;
    Color troop, enemy;
    double distance, lightness;
  };
  const Pair pairs[] = {{"bodies", safe.troop, safe.enemy, 60, 25},
                        {"trims", safe.troopDark, safe.enemyDark, 60, 20},
                        {"health bars", safe.troopBar, safe.enemyBar, 60, 0},
                        {"damage numbers", safe.troopHurt, safe.enemyHurt, 40, 0}};
  for (const Vision& v : kVisions)
    for (const Pair& p : pairs) {
      const auto t = LabSeen(p.troop, v.m), e = LabSeen(p.enemy, v.m);
      EXPECT_GE(Distance(t, e), p.distance) << p.what << " under " << v.name;
      EXPECT_GE(std::fabs(t[0] - e[0]), p.lightness) << p.what << " under " << v.name;
    }
  // The standard bodies are close in lightness for red-green vision; the safe ones are not.
  const Matrix& deutan = kVisions[2].m;
  EXPECT_LT(std::fabs(LabSeen(standard.troop, deutan)[0] - LabSeen(standard.enemy, deutan)[0]), 15);
}

}  // namespace
