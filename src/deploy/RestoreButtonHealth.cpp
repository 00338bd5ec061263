#include "deploy/RestoreButtonHealth.h"

#include "platform/GameObject.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>

#include "platform/Engine.h"
#include "platform/Input.h"

namespace game {

namespace {
std::string WholePart(float v) {
  if (!std::isfinite(v)) return "0";
  const double t = std::trunc(static_cast<double>(v));
  // INT64_MAX itself rounds up to 2^63 as a double, one past what converts: stay below it.
  constexpr double kLim = 9.2e18;
  return std::to_string(static_cast<int64_t>(std::clamp(t, -kLim, kLim)));
}

// The plain text form of a float: shortest digits that read back to the same value ("4.5", "0").
std::string FloatText(float v) {
  char buf[64];
#if defined(__EMSCRIPTEN__)
  // The browser build's C++ library has no floating-point to_chars: the fewest %g digits that
  // read back to the same float give the same text.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
#else
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
#endif
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte at `at`; text too short or not hexadecimal reads as 0 rather than running off the end.
int HexByte(const std::string& s, size_t at) {
  if (at + 2 > s.size()) return 0;
  const int hi = HexDigit(s[at]);
  const int lo = HexDigit(s[at + 1]);
  return hi < 0 || lo < 0 ? 0 : hi * 16 + lo;
}

void EraseAll(std::string& s, std::string_view what) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}
}  // namespace

void RestoreButtonHealth::Describe(engine::TypeBuilder<RestoreButtonHealth>& t) {
  t.Field("Text", &RestoreButtonHealth::Text)
      .Field("value", &RestoreButtonHealth::value)
      .Field("Capacity", &RestoreButtonHealth::Capacity)
      .Field("totalValue", &RestoreButtonHealth::totalValue)
      .Field("speed", &RestoreButtonHealth::speed)
      .Field("CurrentLevel", &RestoreButtonHealth::CurrentLevel)
      .Field("UniqueId", &RestoreButtonHealth::UniqueId)
      .Field("PlayerLevelText", &RestoreButtonHealth::PlayerLevelText)
      .Field("slider", &RestoreButtonHealth::slider)
      .Field("fillingSprite", &RestoreButtonHealth::fillingSprite)
      .Field("energySpent", &RestoreButtonHealth::energySpent)
      .Op("LoadPlayerLevel", &RestoreButtonHealth::LoadPlayerLevel);
}

engine::Color RestoreButtonHealth::HexToColor(std::string_view hex) {
  std::string s(hex);
  EraseAll(s, "0x");
  EraseAll(s, "#");
  const int a = s.size() == 8 ? HexByte(s, 6) : 255;
  return {static_cast<float>(HexByte(s, 0)) / 255.0f, static_cast<float>(HexByte(s, 2)) / 255.0f,
          static_cast<float>(HexByte(s, 4)) / 255.0f, static_cast<float>(a) / 255.0f};
}

void RestoreButtonHealth::Start() {
  LoadPlayerLevel();
  if (engine::Text* t = Text.Get()) t->text = WholePart(value);
  if (engine::Slider* s = slider.Get()) {
    s->SetMaxValue(totalValue);
    s->SetValue(value);
  }
  SetFill(ReadyColor());
}

void RestoreButtonHealth::Update() {
  if (value < totalValue) {
    SetFill(value < Capacity ? kRed : ReadyColor());  // judged before this frame's refill
    const float step = speed * engine::Time::DeltaTime();
    if (std::fabs(totalValue - value) <= step)
      value = totalValue;  // never overshoots
    else
      value += step;
    if (engine::Text* t = Text.Get()) t->text = WholePart(value);
    if (engine::Slider* s = slider.Get()) s->SetValue(value);
  }
  // Developer's drain key; phones have no keyboard. Slider and colour catch up next frame.
  if (engine::Input::GetKeyDown(engine::KeyCode::L)) {
    value = std::max(value - 10.0f, 0.0f);
    if (engine::Text* t = Text.Get()) t->text = FloatText(value);
  }
}

bool RestoreButtonHealth::Spend() {
  if (value < Capacity) return false;
  value -= Capacity;
  energySpent += Capacity;
  return true;
}

void RestoreButtonHealth::LoadPlayerLevel() {
  engine::Preferences& prefs = engine::Engine::Current().Prefs();
  const std::string key = LevelKey();
  CurrentLevel = prefs.GetInt(key, CurrentLevel);
  // A missing or zero entry is stored as 1 for the next run; this run keeps what it loaded.
  if (prefs.GetInt(key, 0) == 0) prefs.SetInt(key, 1);
  ShowLevel();
}

void RestoreButtonHealth::SavePlayerLevel(int32_t levelNo) {
  engine::Preferences& prefs = engine::Engine::Current().Prefs();
  const std::string key = LevelKey();
  // Summed wide and held in range: a stored value near the limit must not wrap to a negative level.
  const int64_t sum = static_cast<int64_t>(prefs.GetInt(key, 0)) + levelNo;
  prefs.SetInt(key, static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                             std::numeric_limits<int32_t>::max())));
  CurrentLevel = prefs.GetInt(key, 0);
  ShowLevel();
}

void RestoreButtonHealth::ShowLevel() {
  if (engine::Text* t = PlayerLevelText.Get()) t->text = "Level " + std::to_string(CurrentLevel);
}

void RestoreButtonHealth::SetFill(engine::Color c) {
  if (engine::Image* i = fillingSprite.Get()) i->color = c;
}

RestoreButtonHealth* BarOf(const engine::Ref<engine::Button>& button) {
  engine::Button* b = button.Get();
  return b ? b->Owner().GetComponent<RestoreButtonHealth>() : nullptr;
}

RestoreButtonHealth* BarOf(const engine::Ref<engine::GameObject>& button) {
  engine::GameObject* g = button.Get();
  return g ? g->GetComponent<RestoreButtonHealth>() : nullptr;
}

}  // namespace game
