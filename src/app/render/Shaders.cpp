#include "app/render/Shaders.h"

namespace app::render::shaders {

std::string WithSunShadows(const char* source) {
  std::string s = source;
  const size_t line = s.find('\n');
  s.insert(line == std::string::npos ? s.size() : line + 1, "#define SUN_SHADOWS\n");
  return s;
}

// Every world shader reads the same instance: a model matrix in four columns and a colour.
#define BATTLE_INSTANCE_INPUTS \
  "layout(location = 2) in vec4 iM0;\n" \
  "layout(location = 3) in vec4 iM1;\n" \
  "layout(location = 4) in vec4 iM2;\n" \
  "layout(location = 5) in vec4 iM3;\n" \
  "layout(location = 6) in vec4 iColor;\n"

// The sun's shadows (the programs' SUN_SHADOWS variants): every vertex finds itself in the sun's
// depth map, and the shadows fade out towards their reach from the eye, where the map ends.
#define BATTLE_SUN_VERTEX_INPUTS \
  "#ifdef SUN_SHADOWS\n" \
  "uniform mat4 uSunMatrix;\n"  /* world to the depth map's 0 to 1 */ \
  "uniform float uSunOffset;\n"  /* how far out along its normal a solid looks itself up, metres */ \
  "uniform float uSunReach;\n" \
  "uniform vec3 uShade;\n"  /* the ground's shade of shadow */ \
  "out vec3 vSunPos;\n" \
  "out vec3 vShade;\n" \
  "float SunReach(float d) { return 1.0 - smoothstep(uSunReach * 0.8, uSunReach, d); }\n" \
  "#endif\n"

// How much of the sun reaches a point of the depth map: four taps, each compared and filtered
// between its four nearest texels by the sampler, around the point on a turned grid: a soft edge
// about three texels wide. Outside the map everything stands in the sun.
#define BATTLE_SUNLIT_FUNCTION \
  "uniform highp sampler2DShadow uSunMap;\n" \
  "uniform highp vec2 uSunTexel;\n"  /* a texel of the map in its coordinates */ \
  "float Sunlit(highp vec3 p) {\n" \
  "  highp vec2 t = uSunTexel;\n" \
  "  float s = texture(uSunMap, vec3(p.xy + vec2(-0.5, -1.5) * t, p.z)) + texture(uSunMap, vec3(p.xy + vec2(1.5, -0.5) * t, p.z))\n" \
  "          + texture(uSunMap, vec3(p.xy + vec2(0.5, 1.5) * t, p.z)) + texture(uSunMap, vec3(p.xy + vec2(-1.5, 0.5) * t, p.z));\n" \
  "  float inside = step(0.0, p.x) * step(p.x, 1.0) * step(0.0, p.y) * step(p.y, 1.0) * step(p.z, 1.0);\n" \
  "  return mix(1.0, s * 0.25, inside);\n" \
  "}\n"

// Lit solids and particles: the sun, the sky's ambient, a rim and the fog are worked out per
// vertex, so each pixel only interpolates a colour (software rasterisers spend their time per
// pixel). The rim is a slim bright edge where a surface turns away from the eye: it keeps a unit's
// outline apart from the units behind it in a heap (both sides get it alike).
const char* const kSolidVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
)" BATTLE_INSTANCE_INPUTS R"(uniform mat4 uViewProj;
uniform vec3 uLightDir;  // towards the sun
uniform vec3 uEye;
uniform vec3 uToEye;  // the view's direction back towards the eye (the same for every vertex: cheaper)
uniform vec3 uSky;
uniform int uParticle;
out vec4 vColor;
)" BATTLE_SUN_VERTEX_INPUTS R"(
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
  float fog = clamp((length(uEye - w.xyz) - 60.0) / 140.0, 0.0, 1.0);
  if (uParticle == 1) {
    lit = base * (0.65 + 0.45 * sun);
  } else {
    vec3 ambient = mix(vec3(0.36, 0.33, 0.30), vec3(0.55, 0.62, 0.72), n.y * 0.5 + 0.5);
    lit = base * (ambient + vec3(1.0, 0.96, 0.88) * sun * 0.75);
    float facing = abs(dot(n, uToEye));
    lit += vec3(0.55, 0.55, 0.50) * smoothstep(0.45, 0.0, facing);
  }
  vColor = vec4(mix(lit, uSky, fog), iColor.a);
#ifdef SUN_SHADOWS
  // In the sun's shadow a solid keeps its ambient, its rim and 40 % of the direct sun (the ground
  // keeps 60 % of its colour), fading back to lit towards the shadows' reach. It looks itself up a
  // little way out along its normal, so a face turned to the sun does not shadow itself.
  vec3 shaded = lit - base * vec3(1.0, 0.96, 0.88) * (sun * 0.75 * 0.6 * SunReach(length(uEye - w.xyz)));
  vShade = uParticle == 1 ? vColor.rgb : mix(shaded, uSky, fog);
  vSunPos = (uSunMatrix * vec4(w.xyz + n * uSunOffset, 1.0)).xyz;
#endif
  gl_Position = uViewProj * w;
}
)";

// The solids', the road's and the particles' colour, as the vertex gave it; with the sun's
// shadows, between the vertex's colour in the open and its colour in shade by how much of the sun
// reaches the pixel.
const char* const kSolidFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 outColor;
#ifdef SUN_SHADOWS
in highp vec3 vSunPos;
in vec3 vShade;
)" BATTLE_SUNLIT_FUNCTION R"(
void main() { outColor = vec4(mix(vShade, vColor.rgb, Sunlit(vSunPos)), vColor.a); }
#else
void main() { outColor = vColor; }
#endif
)";

// An enemy hidden behind something nearer: flat in its instance colour (the enemy side's, half
// see-through), not interpolated, so every face of it blends alike. Its position is worked out
// as the lit solids' is, so its depth is theirs.
const char* const kSeeThroughVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
)" BATTLE_INSTANCE_INPUTS R"(uniform mat4 uViewProj;
flat out vec4 vColor;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vColor = iColor;
  gl_Position = uViewProj * w;
}
)";

const char* const kSeeThroughFs = R"(#version 300 es
precision mediump float;
flat in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

// Units drawn whole: a kind's mesh in the unit's space, each vertex moved by its part's channel
// (a turn about the part's pivot and axis, or a rise along its lift, worked out once a unit on the
// CPU: ChannelMotion in PosedList.cpp), then placed by the unit's matrix. The instance carries the
// unit's matrix (locations 2 to 5), its two animators' flashes (6) and its eight channels (12 to
// 15: two a location). A vertex's part names its channel (-1 none) and its animator's slot.
#define BATTLE_POSED_INPUTS \
  "layout(location = 0) in vec3 aPos;\n" \
  "layout(location = 1) in vec3 aNormal;\n" \
  "layout(location = 7) in vec4 aColor;\n" \
  "layout(location = 8) in vec3 aPivot;\n" \
  "layout(location = 9) in vec3 aAxis;\n" \
  "layout(location = 10) in vec3 aLift;\n" \
  "layout(location = 11) in vec3 aPart;\n" \
  "layout(location = 2) in vec4 iM0;\n" \
  "layout(location = 3) in vec4 iM1;\n" \
  "layout(location = 4) in vec4 iM2;\n" \
  "layout(location = 5) in vec4 iM3;\n" \
  "layout(location = 6) in vec4 iGlow;\n" \
  "layout(location = 12) in vec4 iC0;\n" \
  "layout(location = 13) in vec4 iC1;\n" \
  "layout(location = 14) in vec4 iC2;\n" \
  "layout(location = 15) in vec4 iC3;\n"
// Turn: a point or a direction turned about a unit axis by an angle's cosine and sine.
#define BATTLE_POSED_MOTION \
  "vec3 Turn(vec3 v, vec3 axis, float c, float s) { return v * c + cross(axis, v) * s + axis * dot(axis, v) * (1.0 - c); }\n"
// The posed position (and normal) of this vertex in the unit's space, and which animator's it is.
#define BATTLE_POSED_MAIN \
  "  bool second = aPart.y > 0.5;\n" \
  "  vec3 p = aPos;\n" \
  "  vec3 normal = aNormal;\n" \
  "  if (aPart.x > -0.5) {\n" \
  "    int k = int(aPart.x + 0.5);\n" \
  "    vec4 pair = k < 4 ? (k < 2 ? iC0 : iC1) : (k < 6 ? iC2 : iC3);\n" \
  "    vec2 v = (k & 1) == 0 ? pair.xy : pair.zw;\n" \
  "    if (v.y > 1.5) {\n" \
  "      p += aLift * v.x;\n" \
  "    } else {\n" \
  "      p = aPivot + Turn(p - aPivot, aAxis, v.y, v.x);\n" \
  "      normal = Turn(normal, aAxis, v.y, v.x);\n" \
  "    }\n" \
  "  }\n" \
  "  mat4 m = mat4(iM0, iM1, iM2, iM3);\n" \
  "  vec4 w = m * vec4(p, 1.0);\n"

// Lit as the solids are (kSolidVs), with the unit's flash worked into its colours.
const char* const kPosedVs = R"(#version 300 es
)" BATTLE_POSED_INPUTS R"(uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec3 uToEye;
uniform vec3 uSky;
out vec4 vColor;
)" BATTLE_SUN_VERTEX_INPUTS BATTLE_POSED_MOTION R"(
void main() {
)" BATTLE_POSED_MAIN R"(
  mat3 l = mat3(m);
  vec3 s2 = vec3(dot(l[0], l[0]), dot(l[1], l[1]), dot(l[2], l[2]));
  vec3 n = normalize(l * (normal / max(s2, vec3(1e-8))));
  float sun = max(dot(n, uLightDir), 0.0);
  float k = min(second ? iGlow.y : iGlow.x, 1.0) * 0.75;
  vec3 base = aColor.rgb + (vec3(1.0) - aColor.rgb) * k;
  float fog = clamp((length(uEye - w.xyz) - 60.0) / 140.0, 0.0, 1.0);
  vec3 ambient = mix(vec3(0.36, 0.33, 0.30), vec3(0.55, 0.62, 0.72), n.y * 0.5 + 0.5);
  vec3 lit = base * (ambient + vec3(1.0, 0.96, 0.88) * sun * 0.75);
  float facing = abs(dot(n, uToEye));
  lit += vec3(0.55, 0.55, 0.50) * smoothstep(0.45, 0.0, facing);
  vColor = vec4(mix(lit, uSky, fog), aColor.a);
#ifdef SUN_SHADOWS
  // In the sun's shadow as a solid is (kSolidVs).
  vec3 shaded = lit - base * vec3(1.0, 0.96, 0.88) * (sun * 0.75 * 0.6 * SunReach(length(uEye - w.xyz)));
  vShade = mix(shaded, uSky, fog);
  vSunPos = (uSunMatrix * vec4(w.xyz + n * uSunOffset, 1.0)).xyz;
#endif
  gl_Position = uViewProj * w;
}
)";

// A unit drawn whole into the sun's depth map (with kCasterFs), posed as kPosedVs poses it.
const char* const kPosedCasterVs = R"(#version 300 es
)" BATTLE_POSED_INPUTS R"(uniform mat4 uViewProj;
)" BATTLE_POSED_MOTION R"(
void main() {
)" BATTLE_POSED_MAIN R"(
  gl_Position = uViewProj * w;
}
)";

// A hidden enemy drawn whole, flat in the see-through tint (kSeeThroughFs), at the depth kPosedVs gives it.
const char* const kPosedSeeThroughVs = R"(#version 300 es
)" BATTLE_POSED_INPUTS R"(uniform mat4 uViewProj;
uniform vec4 uTint;
flat out vec4 vColor;
)" BATTLE_POSED_MOTION R"(
void main() {
)" BATTLE_POSED_MAIN R"(
  vColor = uTint;
  gl_Position = uViewProj * w;
}
)";

// The ground: its pattern (PATTERN: 0 tiles, 1 grass, 2 dry earth, 3 sand, 4 snow, 5 stone) in
// the ground's colour and its accent, and haze into the sky's horizon at a distance so the ground
// never ends against it. The patterns are plain arithmetic on the ground's position: triangle
// waves bent by each other and a hash of whole cells, no texture and no transcendental function
// (a software rasteriser pays for every pixel's texture fetch dearly); the finest detail fades out
// with distance, where it would shimmer.
const char* const kGroundVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
)" BATTLE_INSTANCE_INPUTS R"(uniform mat4 uViewProj;
uniform vec3 uEye;
out vec3 vWorld;
out vec4 vColor;
#ifdef SUN_SHADOWS
uniform mat4 uSunMatrix;
out vec3 vSunPos;
#endif
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz - uEye;
#ifdef SUN_SHADOWS
  vSunPos = (uSunMatrix * w).xyz;  // the ground casts no shadow of its own: no offset to keep
#endif
  // The top of the ground faces the sun; its sides are in shade.
  vColor = vec4(iColor.rgb * (aPos.y > 0.25 ? 1.0 : 0.7), iColor.a);
  gl_Position = uViewProj * w;
}
)";

// What the ground's and the road's patterns are made of.
#define BATTLE_PATTERN_FUNCTIONS \
  "float Tri(float x) { return abs(fract(x) - 0.5) * 2.0; }\n" \
  "float Soft(float x) { float t = Tri(x); return t * t * (3.0 - 2.0 * t); }\n" \
  "float Waves(vec2 p) { return 0.5 * (Soft(p.x + 0.8 * Tri(p.y * 0.73)) + Soft(p.y * 0.91 + 0.7 * Tri(p.x * 0.57 + 0.3))); }\n" \
  "vec2 Turn(vec2 p) { return vec2(p.x * 0.8 - p.y * 0.6, p.x * 0.6 + p.y * 0.8); }\n" \
  "float Cell(vec2 c) { return fract((c.x * 0.7548 + c.y * 0.5698) * fract(c.x * 0.1031 + c.y * 0.1369 + 0.37) * 7.0); }\n"
// Tri: a triangle wave from 0 to 1 and back once a unit; Soft: the same with round tops. Waves: a
// wavy field from 0 to 1, two waves bent by each other, across each other. Turn: a turn of about 37 degrees, so two
// layers of waves do not line up. Cell: a shade from 0 to 1 for each whole cell.

const char* const kGroundFs = R"(
precision highp float;
in vec3 vWorld;  // relative to the eye
in vec4 vColor;
uniform vec3 uSky;
uniform vec3 uEye;
uniform vec3 uAccent;
out vec4 outColor;
#ifdef SUN_SHADOWS
in vec3 vSunPos;
uniform vec3 uShade;
uniform float uSunReach;
)" BATTLE_SUNLIT_FUNCTION R"(
#endif
)" BATTLE_PATTERN_FUNCTIONS R"(
void main() {
  vec2 xz = vWorld.xz + uEye.xz;
  float dist = length(vWorld);
  float near = clamp(1.4 - dist * 0.02, 0.0, 1.0);  // how much of the finest detail shows
  vec3 base = vColor.rgb;
  vec3 c;
#if PATTERN == 1
  // Grass: broad patches of two greens, and blades in streaks along the field.
  c = mix(uAccent, base, clamp(Waves(Turn(xz) * 0.09) * 1.5 - 0.2, 0.0, 1.0));
  float blade = Tri(xz.x * 4.7 + Tri(xz.y * 0.31) * 1.3);
  c *= 1.0 + (blade - 0.5) * 0.22 * near;
#elif PATTERN == 2
  // Dry earth: dusty patches, grit, and dark cracks along a wavy field's middle line.
  c = mix(base, uAccent, Waves(Turn(xz) * 0.08) * 0.85);
  float crack = 1.0 - smoothstep(0.0, 0.05, abs(Waves(xz * 0.42 + 3.1) - 0.5));
  c *= 1.0 - 0.36 * crack * near;
  c *= 1.0 + (Cell(floor(xz * 4.0)) - 0.5) * 0.12 * near;
#elif PATTERN == 3
  // Sand: long wind ripples bent by the dunes, in light and shade.
  float dune = Waves(xz * 0.045);
  float ripple = Tri(xz.y * 0.55 + xz.x * 0.12 + Waves(Turn(xz) * 0.16) * 2.2);
  c = mix(uAccent, base, 0.3 + 0.7 * dune);
  c *= 1.0 + (ripple - 0.5) * 0.16 * near;
#elif PATTERN == 4
  // Snow: soft drifts with blue hollows, and a glint here and there.
  float drift = Waves(xz * 0.07) * 0.6 + Waves(Turn(xz) * 0.21) * 0.4;
  c = mix(uAccent, base, clamp(drift * 2.2 - 0.5, 0.0, 1.0));
  c += vec3(0.12) * step(0.975, Cell(floor(xz * 6.0))) * near;
#elif PATTERN == 5
  // Stone: worn flagstones in offset rows, each its own shade, with dark joints and moss.
  vec2 q = xz / vec2(2.2, 1.6);
  q.x += 0.5 * mod(floor(q.y), 2.0);
  vec2 f = fract(q);
  float joint = min(min(f.x, 1.0 - f.x) * 2.2, min(f.y, 1.0 - f.y) * 1.6);
  c = mix(base, uAccent, Cell(floor(q)) * 0.7);
  c = mix(c, vec3(0.33, 0.40, 0.25), clamp(Waves(Turn(xz) * 0.12) * 3.0 - 1.9, 0.0, 0.45));
  c *= mix(0.68, 1.0, mix(1.0, smoothstep(0.03, 0.11, joint), near));
#else
  // Plain tiles of a slightly different shade each.
  c = base * (0.97 + 0.045 * Cell(floor(xz / 1.5)));
#endif
#ifdef SUN_SHADOWS
  // The sun's shadow in the blob shadows' shade and darkness.
  c = mix(c, uShade, (1.0 - Sunlit(vSunPos)) * 0.4 * (1.0 - smoothstep(uSunReach * 0.8, uSunReach, dist)));
#endif
  float fog = clamp((dist - 60.0) / 140.0, 0.0, 1.0);
  outColor = vec4(mix(c, uSky, fog), 1.0);
}
)";

// The road: a solid strip drawn before the ground (so the ground is not shaded under it), with
// dust and two ruts along the way, worked out per vertex (the road comes in rows a few metres
// apart, and its ruts have vertices of their own): its pixels only interpolate. Its alpha fades
// the edge strips RoadTriangles can add; the battle's road has none.
const char* const kRoadVs = R"(#version 300 es
layout(location = 0) in vec4 aRoad;  // world x, y, z, and across the road (-1 to 1 at its edges)
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uSky;
uniform vec3 uRoadColor;
out vec4 vColor;
)" BATTLE_SUN_VERTEX_INPUTS BATTLE_PATTERN_FUNCTIONS R"(
void main() {
  vec2 xz = aRoad.xz;
  float across = abs(aRoad.w);
  float rut = 1.0 - smoothstep(0.0, 0.06, abs(across - 0.54));
  vec3 c = uRoadColor * (0.86 + 0.28 * Waves(xz * 0.3)) * (1.0 - 0.16 * rut);
  float ragged = Waves(xz * 0.55) - 0.5;
  float a = 1.0 - smoothstep(0.86, 1.06, across + ragged * 0.12);
  float fog = clamp((length(aRoad.xyz - uEye) - 60.0) / 140.0, 0.0, 1.0);
  vColor = vec4(mix(c, uSky, fog), a);
#ifdef SUN_SHADOWS
  vShade = mix(mix(c, uShade, 0.4 * SunReach(length(aRoad.xyz - uEye))), uSky, fog);
  vSunPos = (uSunMatrix * vec4(aRoad.xyz, 1.0)).xyz;
#endif
  gl_Position = uViewProj * vec4(aRoad.xyz, 1.0);
}
)";

// The sky where nothing else was drawn: a grid from the horizon up at the far plane, each corner
// coloured by how high the eye looks through it (haze at the horizon up to the sky's top colour,
// a warm glow towards the sun); the pixels only interpolate.
const char* const kSkyVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;  // clip space, y from the bottom of the sky (-1) to the top (1)
uniform mat4 uInverseViewProj;
uniform float uSkyFrom;  // where the sky's bottom is in clip space
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec3 uSkyTop;
uniform vec3 uSky;
out vec3 vColor;
void main() {
  vec2 p = vec2(aPos.x, mix(uSkyFrom, 1.0, aPos.y * 0.5 + 0.5));
  vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uEye);
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 c = mix(uSky, uSkyTop, smoothstep(0.0, 0.55, sqrt(up)));
  float sun = max(dot(dir, uLightDir), 0.0);
  vColor = c + vec3(0.16, 0.12, 0.05) * sun * sun * sun;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFs = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 outColor;
void main() { outColor = vec4(vColor, 1.0); }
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
uniform vec3 uShade;
void main() {
  float a = vAlpha * (1.0 - smoothstep(0.45, 1.0, length(vLocal)));
  outColor = vec4(uShade, a);
}
)";

// Solids into the sun's depth map: only where they are. Any kind of batch that casts has a
// program like this beside its colour program, with the same inputs and only the depth written.
const char* const kCasterVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
)" BATTLE_INSTANCE_INPUTS R"(uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

const char* const kCasterFs = R"(#version 300 es
void main() {}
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
