#pragma once
// Trigonometry that gives the same bits on every platform. The C libraries of the desktop and of
// the browser build each round sin, cos, tan, asin, acos and atan2 their own way (a last-bit
// difference at times), and one such bit in a placement ray or a turn makes another battle, so a
// replay would not replay. These use only + - * / and sqrt, which IEEE rounds the same
// everywhere, in double precision and a fixed order; results match the library's to within
// an ulp of float, and are the correctly rounded float in nearly every case.
#include "platform/Math.h"

namespace engine {

/// x rounded to a whole number, halves to the even one: std::nearbyint in the default rounding
/// mode, sign of a zero included, without its call. [Limit: |x| below 2^51]
double RoundToEven(double x);
double SinD(double x);
double CosD(double x);
double AtanD(double x);
double Atan2D(double y, double x);

inline float Sin(float x) { return static_cast<float>(SinD(x)); }
inline float Cos(float x) { return static_cast<float>(CosD(x)); }
inline float Tan(float x) { return static_cast<float>(SinD(x) / CosD(x)); }
inline float Atan2(float y, float x) { return static_cast<float>(Atan2D(y, x)); }
/// [Limit: x in [-1, 1]; outside it, the nearest end]
float Asin(float x);
float Acos(float x);

/// e^x and the natural logarithm, the same bits everywhere, as the trigonometry above.
/// [Limit: Exp of x above 88 is infinity, below -103 zero; Log of 0 is -infinity, of a negative
/// or NaN, NaN]
double ExpD(double x);
double LnD(double x);
inline float Exp(float x) { return static_cast<float>(ExpD(x)); }
inline float Ln(float x) { return static_cast<float>(LnD(x)); }

/// The rotation by `radians` about the unit `axis` (as glm::angleAxis).
Quat AngleAxis(float radians, Vec3 axis);
/// Spherical interpolation along the shorter arc (as glm::slerp of two quaternions).
Quat Slerp(Quat from, Quat to, float t);
/// Half the angle between two rotations, in radians, as Slerp finds it (the arc cosine of the
/// size of their dot product, taken no larger than 1).
float HalfArc(Quat from, Quat to);
/// Slerp(from, to, t) for one who has HalfArc(from, to) already: the same result, one arc cosine
/// fewer. [Limit: `halfArc` must be HalfArc(from, to)]
Quat Slerp(Quat from, Quat to, float t, float halfArc);

}  // namespace engine
