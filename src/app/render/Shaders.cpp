#include "app/render/Shaders.h"

namespace app::render::shaders {

// Every world shader reads the same instance: a model matrix in four columns and a colour.
#define BATTLE_INSTANCE_INPUTS \
  "layout(location = 2) in vec4 iM0;\n" \
  "layout(location = 3) in vec4 iM1;\n" \
  "layout(location = 4) in vec4 iM2;\n" \
  "layout(location = 5) in vec4 iM3;\n" \
  "layout(location = 6) in vec4 iColor;\n"

// Lit solids and particles: the light, the sky's rim and the fog are worked out per vertex, so
// each pixel only interpolates a colour (software rasterisers spend their time per pixel).
const char* const kSolidVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
)" BATTLE_INSTANCE_INPUTS R"(uniform mat4 uViewProj;
uniform vec3 uLightDir;  // towards the sun
uniform vec3 uEye;
uniform vec3 uSky;
uniform int uParticle;
out vec4 vColor;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  // The inverse transpose of rotation times scale, without inverting a matrix per vertex.
  mat3 l = mat3(m);
  vec3 s2 = vec3(dot(l[0], l[0]), dot(l[1], l[1]), dot(l[2], l[2]));
  vec3 n = normalize(l * (aNormal / max(s2, vec3(1e-8))));
  float sun = max(dot(n, uLightDir), 0.0);
  vec3 base = iColor.rgb;
  vec3 lit;
  if (uParticle == 1) {
    lit = base * (0.65 + 0.45 * sun);
  } else {
    vec3 ambient = mix(vec3(0.36, 0.33, 0.30), vec3(0.55, 0.62, 0.72), n.y * 0.5 + 0.5);
    lit = base * (ambient + vec3(1.0, 0.96, 0.88) * sun * 0.75);
    // A rim of sky light so silhouettes stand out against the ground.
    vec3 v = normalize(uEye - w.xyz);
    lit += vec3(0.20, 0.22, 0.25) * pow(1.0 - max(dot(n, v), 0.0), 3.0);
  }
  float fog = clamp((length(uEye - w.xyz) - 60.0) / 140.0, 0.0, 1.0);
  vColor = vec4(mix(lit, uSky, fog), iColor.a);
  gl_Position = uViewProj * w;
}
)";

const char* const kSolidFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

// The ground: grass in tiles of slightly different shades, a dirt road up the middle of the
// field, and fog into the sky at the horizon so the ground never ends against it.
const char* const kGroundVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
)" BATTLE_INSTANCE_INPUTS R"(uniform mat4 uViewProj;
uniform vec3 uEye;
out vec3 vWorld;
out vec4 vColor;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz - uEye;
  // The top of the ground faces the sun; its sides are in shade.
  vColor = vec4(iColor.rgb * (aPos.y > 0.25 ? 1.0 : 0.7), iColor.a);
  gl_Position = uViewProj * w;
}
)";

const char* const kGroundFs = R"(
precision highp float;
in vec3 vWorld;  // relative to the eye
in vec4 vColor;
uniform vec3 uSky;
uniform vec3 uEye;
uniform vec4 uRoadLine[4];  // up to eight points (x, z), two a vector
uniform int uRoadPoints;    // how many of them; fewer than two: no road
uniform float uRoadHalf;    // half the road's width
uniform vec3 uRoadColor;
out vec4 outColor;
vec2 RoadPoint(int i) { vec4 v = uRoadLine[i / 2]; return (i % 2 == 0) ? v.xy : v.zw; }
// How far a point of the ground is from the road's middle line.
float RoadDistance(vec2 p) {
  float d = 1e6;
  vec2 a = RoadPoint(0);
  for (int i = 1; i < 8; ++i) {
    if (i >= uRoadPoints) break;
    vec2 b = RoadPoint(i);
    vec2 ab = b - a;
    float t = clamp(dot(p - a, ab) / max(dot(ab, ab), 1e-6), 0.0, 1.0);
    d = min(d, length(p - a - ab * t));
    a = b;
  }
  return d;
}
void main() {
  vec2 xz = vWorld.xz + uEye.xz;
  // Tiles of a slightly different shade each (a cheap hash: no transcendental per pixel).
  vec2 cell = floor(xz / 1.5);
  float h = fract((cell.x * 0.7548 + cell.y * 0.5698) * fract(cell.x * 0.1031 + cell.y * 0.1369 + 0.37) * 7.0);
  vec3 base = vColor.rgb * (0.97 + 0.045 * h);
  if (uRoadPoints >= 2) {
    float edge = RoadDistance(xz) - uRoadHalf;
    float k = 1.0 - smoothstep(-0.4, 0.4, edge);
    base = mix(base, uRoadColor * (0.95 + 0.08 * h), k);
  }
  float fog = clamp((length(vWorld) - 60.0) / 140.0, 0.0, 1.0);
  outColor = vec4(mix(base, uSky, fog), 1.0);
}
)";

// Blob shadows: a soft round darkening on the ground. It fades to nothing at the rim; the disc
// stops just inside, where it still darkens (by 1 % of its darkness or more), so the shader needs
// no discard: every pixel it covers is one it darkens, and the depth and stencil tests run before
// the shading (hidden pixels and pixels another blob already darkened cost nothing).
const char* const kShadowVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
)" BATTLE_INSTANCE_INPUTS R"(uniform mat4 uViewProj;
out vec2 vLocal;
out float vAlpha;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec3 p = vec3(aPos.x * 0.975, aPos.y, aPos.z * 0.975);
  vLocal = p.xz * 2.0;
  vAlpha = iColor.a;
  gl_Position = uViewProj * (m * vec4(p, 1.0));
}
)";

const char* const kShadowFs = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
in float vAlpha;
out vec4 outColor;
void main() {
  float a = vAlpha * (1.0 - smoothstep(0.45, 1.0, length(vLocal)));
  outColor = vec4(0.05, 0.08, 0.05, a);
}
)";

// UI rectangles are instances of a unit quad: one upload and a few draws for the whole HUD.
const char* const kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;  // unit quad 0..1
layout(location = 1) in vec4 iRect;  // x, y, w, h in pixels
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec2 iShape;  // corner radius in pixels, icon
uniform vec2 uScreen;
out vec2 vPixel;
flat out vec4 vRect;
flat out vec4 vColor;
flat out float vRadius;
flat out int vIcon;
void main() {
  vec2 p = iRect.xy + aPos * iRect.zw;
  vPixel = p;
  vRect = iRect;
  vColor = iColor;
  vRadius = iShape.x;
  vIcon = int(iShape.y + 0.5);
  gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Rounded rectangles and the icons, all as signed distances in pixels so every edge is smooth.
// Built twice: with ICONS 0 only the rounded rectangle, which is nearly every pixel of the HUD. A
// software rasteriser runs every branch of a shader for every pixel, so the plain rectangles must
// not pay for the icons' shapes.
const char* const kUiFs = R"(
precision highp float;
in vec2 vPixel;
flat in vec4 vRect;
flat in vec4 vColor;
flat in float vRadius;
flat in int vIcon;
out vec4 outColor;
float box(vec2 p, vec2 c, vec2 b) { vec2 d = abs(p - c) - b; return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0); }
float circle(vec2 p, vec2 c, float r) { return length(p - c) - r; }
float star(vec2 p, float r, float rf) {
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
void main() {
  vec2 half_ = vRect.zw * 0.5;
  vec2 p = vPixel - (vRect.xy + half_);
  vec4 color = vColor;
  int uIcon = vIcon;
  float d;
#if !ICONS
  float r = min(vRadius, min(half_.x, half_.y));
  vec2 q = abs(p) - half_ + r;
  d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
#else
  {
    float s = min(half_.x, half_.y);
    vec2 u = p / s;  // -1..1 across the shorter side, y up
    if (uIcon == 1) d = circle(u, vec2(0), 0.9);
    else if (uIcon == 2) {
      d = circle(u, vec2(0), 0.9);
      float ring = abs(circle(u, vec2(0), 0.62)) - 0.07;
      if (ring < 0.0) color.rgb *= 0.72;
      if (box(u, vec2(0.0), vec2(0.08, 0.34)) < 0.0) color.rgb *= 0.72;
    } else if (uIcon == 3) {
      d = min(box(u, vec2(0, 0.18), vec2(0.11, 0.68)), box(u, vec2(0, -0.5), vec2(0.42, 0.08)));
      d = min(d, box(u, vec2(0, -0.76), vec2(0.08, 0.2)));
    } else if (uIcon == 4) {
      float ring = abs(circle(u, vec2(0.45, 0), 0.86)) - 0.1;
      d = max(ring, u.x - 0.45);
      d = min(d, box(u, vec2(0.45, 0), vec2(0.03, 0.84)));
      d = min(d, box(u, vec2(-0.05, 0), vec2(0.62, 0.045)));
    } else if (uIcon == 5) {
      d = min(box(u, vec2(0.05, 0.22), vec2(0.75, 0.16)), box(u, vec2(-0.42, -0.2), vec2(0.14, 0.38)));
      d = min(d, box(u, vec2(0.72, 0.42), vec2(0.05, 0.08)));
    } else if (uIcon == 6) {
      d = min(box(u, vec2(0, 0.3), vec2(0.68, 0.5)), circle(u * vec2(1.0, 0.8), vec2(0, -0.12), 0.68));
      if (box(u, vec2(0, 0.05), vec2(0.08, 0.6)) < 0.0) color.rgb *= 0.75;
    } else if (uIcon == 7) {
      d = circle(u * vec2(0.62, 1.2), vec2(0.0, -0.1), 0.42);
      d = min(d, box(u, vec2(0.5, 0.35), vec2(0.16, 0.4)));
      d = min(d, box(u, vec2(0.62, 0.75), vec2(0.28, 0.13)));
      d = min(d, min(box(u, vec2(-0.45, -0.65), vec2(0.07, 0.3)), box(u, vec2(0.4, -0.65), vec2(0.07, 0.3))));
    } else if (uIcon == 8) {
      d = circle(u, vec2(0), 0.9);
      float mark = min(box(u, vec2(0, 0.18), vec2(0.12, 0.42)), circle(u, vec2(0, -0.5), 0.13));
      if (mark < 0.0) color.rgb = vec3(1.0);
    } else if (uIcon == 9) {
      d = min(abs(circle(u, vec2(0), 0.72)) - 0.08, circle(u, vec2(0), 0.34));
    } else if (uIcon == 10) {
      d = box(u, vec2(0, -0.3), vec2(0.6, 0.45));
      d = min(d, max(abs(circle(u, vec2(0, 0.2), 0.4)) - 0.1, -(u.y - 0.2)));
    } else if (uIcon == 12) {
      d = abs(star(u, 0.88, 0.45)) - 0.085;
    } else {
      d = star(u, 0.95, 0.45);
    }
    d *= s;
  }
#endif
  float a = clamp(0.5 - d, 0.0, 1.0);
  if (a <= 0.0) discard;
  outColor = vec4(color.rgb, color.a * a);
}
)";

const char* const kTextVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kTextFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 outColor;
void main() {
  float a = texture(uAtlas, vUv).r;
  if (a <= 0.0) discard;
  outColor = vec4(vColor.rgb, vColor.a * a);
}
)";

}  // namespace app::render::shaders
