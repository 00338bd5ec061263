// The platform-independent trigonometry: within an ulp of float of the C library over the angles
// a battle meets, exact at the points that matter, and the rotations built on it as glm's.
#include "platform/Trig.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>

namespace {

// Error of a in units of the gap between |b| and the next float up, about 1.19e-7 at b = 1. The
// floor on the divisor keeps results around 0, where that gap shrinks to almost nothing, from
// counting as huge errors.
float Ulps(float a, float b) { return std::fabs(a - b) / std::max(std::numeric_limits<float>::min(), std::nextafter(std::fabs(b), INFINITY) - std::fabs(b)); }

TEST(Trig, AgreesWithTheLibraryToAnUlpOverTheAnglesOfABattle) {
  float worst = 0;
  for (float x = -720.0f; x <= 720.0f; x += 0.37f) {
    const float r = glm::radians(x);
    worst = std::max({worst, Ulps(engine::Sin(r), std::sin(r)), Ulps(engine::Cos(r), std::cos(r))});
    // The tangent runs off to infinity where the cosine nears 0, so angles that close to a pole
    // are left out.
    if (std::fabs(std::cos(r)) > 1e-3f) worst = std::max(worst, Ulps(engine::Tan(r), std::tan(r)));
  }
  for (float v = -1.0f; v <= 1.0f; v += 0.0013f)
    worst = std::max({worst, Ulps(engine::Asin(v), std::asin(v)), Ulps(engine::Acos(v), std::acos(v))});
  // These steps cover all four quadrants but never land on an axis; the axes are checked in the
  // next test.
  for (float y = -50; y <= 50; y += 1.7f)
    for (float x = -50; x <= 50; x += 2.3f) worst = std::max(worst, Ulps(engine::Atan2(y, x), std::atan2(y, x)));
  EXPECT_LE(worst, 1.0f);
}

TEST(Trig, ExpAndLogAgreeWithTheLibraryToAnUlpAndInvertEachOther) {
  float worst = 0;
  for (float x = -80.0f; x <= 80.0f; x += 0.0731f) worst = std::max(worst, Ulps(engine::Exp(x), std::exp(x)));
  for (float v = 1e-30f; v < 1e30f; v *= 1.37f) worst = std::max(worst, Ulps(engine::Ln(v), std::log(v)));
  for (float v = 0.5f; v < 2.0f; v += 0.0007f) worst = std::max(worst, Ulps(engine::Ln(v), std::log(v)));
  EXPECT_LE(worst, 1.0f);
  EXPECT_EQ(engine::Exp(0.0f), 1.0f);
  EXPECT_EQ(engine::Ln(1.0f), 0.0f);
  EXPECT_EQ(engine::Exp(200.0f), INFINITY);
  EXPECT_EQ(engine::Exp(-200.0f), 0.0f);
  EXPECT_EQ(engine::Ln(0.0f), -INFINITY);
  EXPECT_TRUE(std::isnan(engine::Ln(-1.0f)));
  EXPECT_TRUE(std::isnan(engine::Exp(NAN)));
}

TEST(Trig, EdgesAndSpecialValues) {
  EXPECT_EQ(engine::Sin(0.0f), 0.0f);
  EXPECT_EQ(engine::Cos(0.0f), 1.0f);
  EXPECT_EQ(engine::Acos(1.0f), 0.0f);
  EXPECT_EQ(engine::Acos(2.0f), 0.0f);  // outside [-1, 1]: the nearest end
  EXPECT_FLOAT_EQ(engine::Asin(-3.0f), -glm::half_pi<float>());
  EXPECT_EQ(engine::Atan2(0.0f, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(engine::Atan2(0.0f, -1.0f), glm::pi<float>());
  // The sign of a zero y picks the side of the cut along negative x: -pi here, +pi above.
  EXPECT_FLOAT_EQ(engine::Atan2(-0.0f, -1.0f), -glm::pi<float>());
  EXPECT_FLOAT_EQ(engine::Atan2(1.0f, 0.0f), glm::half_pi<float>());
  EXPECT_TRUE(std::isnan(engine::Sin(INFINITY)));
  EXPECT_TRUE(std::isnan(engine::Atan2(NAN, 1.0f)));
}

// The reduction rounds its quotient without the library's call: the same whole number, halves to
// the even one, and the same sign of a zero (the reduced angle of a -0 depends on it).
TEST(Trig, RoundToEvenIsTheLibrarysNearestInteger) {
  auto bits = [](double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  std::vector<double> xs{0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                         3.5000000000000004, 1e9, -1e9, 636619772.4, -636619772.5, 2251799813685247.5, 1.125e15 + 0.5};
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> spread(-7e8, 7e8);
  for (int i = 0; i < 20000; ++i) xs.push_back(i % 2 ? spread(random) : spread(random) * 1e-8);
  for (double x : xs) EXPECT_EQ(bits(engine::RoundToEven(x)), bits(std::nearbyint(x))) << x;
}

// Slerp works each sine out once per distinct angle, and takes the half arc from one who has it:
// the same bits as the three sines and the arc cosine of the plain formula, at the ends of the arc
// (where two sines share an angle or one is of zero) and between them.
TEST(Trig, SlerpIsThePlainFormulaToTheBit) {
  auto bits = [](engine::Quat q) {
    std::array<uint32_t, 4> b;
    std::memcpy(b.data(), &q, sizeof b);
    return b;
  };
  auto plain = [](engine::Quat x, engine::Quat y, float a) {
    engine::Quat z = y;
    float cosTheta = glm::dot(x, y);
    if (cosTheta < 0) {
      z = -y;
      cosTheta = -cosTheta;
    }
    if (cosTheta > 1 - std::numeric_limits<float>::epsilon())
      return engine::Quat(glm::mix(x.w, z.w, a), glm::mix(x.x, z.x, a), glm::mix(x.y, z.y, a), glm::mix(x.z, z.z, a));
    const float angle = engine::Acos(cosTheta);
    return (engine::Sin((1 - a) * angle) * x + engine::Sin(a * angle) * z) / engine::Sin(angle);
  };
  EXPECT_EQ(std::bit_cast<uint32_t>(engine::Sin(-0.0f)), 0u);  // the sine of either zero is +0
  EXPECT_EQ(std::bit_cast<uint32_t>(engine::Sin(0.0f)), 0u);
  std::mt19937 random(29);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int i = 0; i < 4000; ++i) {
    const engine::Quat x = glm::normalize(engine::Quat(unit(random), unit(random), unit(random), unit(random)));
    engine::Quat y = glm::normalize(engine::Quat(unit(random), unit(random), unit(random), unit(random)));
    if (i % 4 == 1) y = glm::normalize(x + engine::Quat(0, 1e-3f * unit(random), 0, 0));  // close: tiny arcs
    if (i % 4 == 2) y = -y;  // the other hemisphere
    for (float t : {0.0f, 1.0f, 0.5f, 1e-7f, 1 - 1e-7f, (unit(random) + 1) / 2}) {
      EXPECT_EQ(bits(engine::Slerp(x, y, t)), bits(plain(x, y, t))) << i << " " << t;
      EXPECT_EQ(bits(engine::Slerp(x, y, t, engine::HalfArc(x, y))), bits(plain(x, y, t))) << i << " " << t;
    }
  }
}

TEST(Trig, RotationsMatchGlm) {
  const engine::Vec3 axis = glm::normalize(engine::Vec3(0.3f, 1, -0.2f));
  for (float deg : {0.0f, 12.5f, 90.0f, 179.0f, 270.0f, -45.0f}) {
    const engine::Quat a = engine::AngleAxis(glm::radians(deg), axis), b = glm::angleAxis(glm::radians(deg), axis);
    // Compared component by component, so the sign must match too: -q is the same rotation as q
    // but would fail.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f) << deg;
  }
  // The dot product of these two is about 0.21: positive and far from 1, so neither end needs
  // negating and the blend is truly spherical.
  const engine::Quat from = glm::angleAxis(0.2f, axis), to = glm::angleAxis(2.9f, engine::Vec3(0, 1, 0));
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    const engine::Quat a = engine::Slerp(from, to, t), b = glm::slerp(from, to, t);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f) << t;
  }
  const engine::Quat same = engine::Slerp(from, from, 0.5f);  // nearly equal: the linear path
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(same[i], from[i], 1e-7f);
}

}  // namespace
