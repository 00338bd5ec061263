#include "platform/Trig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace engine {
namespace {

// pi/2 in three parts (Cody and Waite): k * part is exact for the k a game meets, so the
// reduced argument keeps its precision.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050650619224932e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kTwoOverPi = 0.636619772367581343076;

// Taylor series on [-pi/4, pi/4]: the first dropped term is below 2e-17.
double SinPoly(double r) {
  const double z = r * r;
  return r + r * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                     z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0)))))));
}
double CosPoly(double r) {
  const double z = r * r;
  return 1 + z * (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 +
             z * (1.0 / 479001600 + z * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0))))))));
}

// x reduced to r in [-pi/4, pi/4] with x = r + k pi/2; the quadrant is k mod 4. k is a whole
// number below 2^30 in size (x is usable), so its remainder is taken as an integer.
double Reduce(double x, int& quadrant) {
  const double k = RoundToEven(x * kTwoOverPi);
  quadrant = static_cast<int>((static_cast<int64_t>(k) % 4 + 4) % 4);
  return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

bool Usable(double x) { return std::isfinite(x) && std::fabs(x) < 1e9; }

}  // namespace

double RoundToEven(double x) {
  // Adding 1.5 * 2^52 leaves no bits below the units, so the sum is rounded to a whole number
  // (ties to even) and the difference is exact; the sign is put back for a zero result.
  constexpr double kShift = 6755399441055744.0;
  return std::copysign((x + kShift) - kShift, x);
}

double SinD(double x) {
  if (!Usable(x)) return std::numeric_limits<double>::quiet_NaN();
  int q = 0;
  const double r = Reduce(x, q);
  switch (q) {
    case 0: return SinPoly(r);
    case 1: return CosPoly(r);
    case 2: return -SinPoly(r);
    default: return -CosPoly(r);
  }
}

double CosD(double x) {
  if (!Usable(x)) return std::numeric_limits<double>::quiet_NaN();
  int q = 0;
  const double r = Reduce(x, q);
  switch (q) {
    case 0: return CosPoly(r);
    case 1: return -SinPoly(r);
    case 2: return -CosPoly(r);
    default: return SinPoly(r);
  }
}

double AtanD(double x) {
  if (std::isnan(x)) return x;
  if (std::isinf(x)) return x > 0 ? kHalfPi : -kHalfPi;
  const bool negative = x < 0;
  double a = std::fabs(x);
  const bool inverted = a > 1;
  if (inverted) a = 1 / a;
  // Two halvings, atan(a) = 2 atan(a / (1 + sqrt(1 + a^2))), bring a below tan(pi/16) = 0.199.
  a = a / (1 + std::sqrt(1 + a * a));
  a = a / (1 + std::sqrt(1 + a * a));
  const double z = a * a;
  double sum = 0;
  for (int n = 12; n >= 1; --n) sum = z * (((n % 2) ? -1.0 : 1.0) / (2 * n + 1) + sum);
  double r = 4 * (a + a * sum);
  if (inverted) r = kHalfPi - r;
  return negative ? -r : r;
}

double Atan2D(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  constexpr double kPi = 3.14159265358979323846;
  if (x == 0) {
    if (y == 0) return std::signbit(x) ? (std::signbit(y) ? -kPi : kPi) : y;  // keeps the sign of a zero y
    return y > 0 ? kHalfPi : -kHalfPi;
  }
  if (std::isinf(x) && std::isinf(y)) return (x > 0 ? kPi / 4 : 3 * kPi / 4) * (y > 0 ? 1 : -1);
  const double a = AtanD(y / x);
  if (x > 0) return a;
  return std::signbit(y) ? a - kPi : a + kPi;
}

float Asin(float x) {
  const double d = std::clamp(static_cast<double>(x), -1.0, 1.0);
  return static_cast<float>(Atan2D(d, std::sqrt((1 - d) * (1 + d))));
}

float Acos(float x) {
  const double d = std::clamp(static_cast<double>(x), -1.0, 1.0);
  return static_cast<float>(Atan2D(std::sqrt((1 - d) * (1 + d)), d));
}

namespace {
constexpr double kLn2 = 0.693147180559945309417;
}  // namespace

double ExpD(double x) {
  if (std::isnan(x)) return x;
  if (x > 88.8) return std::numeric_limits<double>::infinity();
  if (x < -104) return 0;
  // x = k ln 2 + r with |r| <= ln 2 / 2; e^r by its Taylor series (the first dropped term is below
  // 1e-17), then scaled by 2^k, which is exact.
  const double k = std::nearbyint(x / kLn2);
  const double r = x - k * kLn2;
  double term = 1, sum = 1;
  for (int i = 1; i <= 16; ++i) {
    term *= r / i;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

double LnD(double x) {
  if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return x;
  // x = m 2^e with m in [sqrt(1/2), sqrt(2)) (frexp is exact); log m = 2 atanh(s), s = (m - 1) /
  // (m + 1), |s| < 0.172, whose odd series drops below 1e-17 within twelve terms.
  int e = 0;
  double m = std::frexp(x, &e);
  if (m < 0.70710678118654752440) {
    m *= 2;
    --e;
  }
  const double s = (m - 1) / (m + 1), s2 = s * s;
  double power = s, sum = 0;
  for (int i = 1; i <= 25; i += 2) {
    sum += power / i;
    power *= s2;
  }
  return 2 * sum + e * kLn2;
}

Quat AngleAxis(float radians, Vec3 axis) {
  const float half = radians * 0.5f;
  const float s = Sin(half);
  return Quat(Cos(half), axis.x * s, axis.y * s, axis.z * s);
}

namespace {
bool SameBits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

Quat SlerpWith(Quat x, Quat y, float a, const float* halfArc) {
  // The same steps as glm's slerp, with the trigonometry above.
  Quat z = y;
  float cosTheta = glm::dot(x, y);
  if (cosTheta < 0) {
    z = -y;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 1 - std::numeric_limits<float>::epsilon())
    return Quat(glm::mix(x.w, z.w, a), glm::mix(x.x, z.x, a), glm::mix(x.y, z.y, a), glm::mix(x.z, z.z, a));
  // HalfArc clamps to [0, 1] where this takes |dot| as it is; on this path |dot| is at most 1, so
  // the two are the same number.
  const float angle = halfArc ? *halfArc : Acos(cosTheta);
  // Each sine once per distinct angle: at either end of the arc (t = 0 or 1) one of them is the
  // whole angle and the other zero, whose sine is +0 (either sign of zero).
  const float u = (1 - a) * angle, v = a * angle;
  const float whole = Sin(angle);
  const float sinU = u == 0 ? 0.0f : SameBits(u, angle) ? whole : Sin(u);
  const float sinV = v == 0 ? 0.0f : SameBits(v, angle) ? whole : Sin(v);
  return (sinU * x + sinV * z) / whole;
}
}  // namespace

Quat Slerp(Quat x, Quat y, float a) { return SlerpWith(x, y, a, nullptr); }

float HalfArc(Quat from, Quat to) { return Acos(std::clamp(std::fabs(glm::dot(from, to)), 0.0f, 1.0f)); }

Quat Slerp(Quat from, Quat to, float t, float halfArc) { return SlerpWith(from, to, t, &halfArc); }

}  // namespace engine
