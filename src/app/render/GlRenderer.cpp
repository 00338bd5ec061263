#include "app/render/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/render/DrawList.h"
#include "app/render/FeelList.h"
#include "app/render/MeshList.h"
#include "app/render/Font.h"
#include "app/render/Gl.h"
#include "app/render/TeachList.h"
#include "app/render/UiList.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace app::render {
namespace {

constexpr engine::Color kSky{0.62f, 0.80f, 0.95f, 1};

// Every world shader reads the same instance: a model matrix in four columns and a colour.
#define BATTLE_INSTANCE_INPUTS \
  "layout(location = 2) in vec4 iM0;\n" \
  "layout(location = 3) in vec4 iM1;\n" \
  "layout(location = 4) in vec4 iM2;\n" \
  "layout(location = 5) in vec4 iM3;\n" \
  "layout(location = 6) in vec4 iColor;\n"

// Lit solids and particles: the light, the sky's rim and the fog are worked out per vertex, so
// each pixel only interpolates a colour (software rasterisers spend their time per pixel).
const char* kSolidVs = R"(#version 300 es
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

const char* kSolidFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

// The ground: grass in tiles of slightly different shades, a dirt road up the middle of the
// field, and fog into the sky at the horizon so the ground never ends against it.
const char* kGroundVs = R"(#version 300 es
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

const char* kGroundFs = R"(#version 300 es
precision highp float;
in vec3 vWorld;  // relative to the eye
in vec4 vColor;
uniform vec3 uSky;
uniform vec3 uEye;
uniform vec4 uRoad;  // x half width, y from z, z to z, w 1 when there is a road
out vec4 outColor;
void main() {
  vec2 xz = vWorld.xz + uEye.xz;
  // Tiles of a slightly different shade each (a cheap hash: no transcendental per pixel).
  vec2 cell = floor(xz / 1.5);
  float h = fract((cell.x * 0.7548 + cell.y * 0.5698) * fract(cell.x * 0.1031 + cell.y * 0.1369 + 0.37) * 7.0);
  vec3 base = vColor.rgb * (0.97 + 0.045 * h);
  if (uRoad.w > 0.5 && xz.y > uRoad.y && xz.y < uRoad.z) {
    float edge = abs(xz.x) - uRoad.x;
    float k = 1.0 - smoothstep(-0.4, 0.4, edge);
    base = mix(base, vec3(0.62, 0.52, 0.38) * (0.95 + 0.08 * h), k);
  }
  float fog = clamp((length(vWorld) - 60.0) / 140.0, 0.0, 1.0);
  outColor = vec4(mix(base, uSky, fog), 1.0);
}
)";

// Blob shadows: a soft round darkening on the ground. It fades to nothing at the rim; the disc
// stops just inside, where it still darkens (by 1 % of its darkness or more), so the shader needs
// no discard: every pixel it covers is one it darkens, and the depth and stencil tests run before
// the shading (hidden pixels and pixels another blob already darkened cost nothing).
const char* kShadowVs = R"(#version 300 es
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

const char* kShadowFs = R"(#version 300 es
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
const char* kUiVs = R"(#version 300 es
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
const char* kUiFs = R"(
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

const char* kTextVs = R"(#version 300 es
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

const char* kTextFs = R"(#version 300 es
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

GLuint Compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error += std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Program(const char* vs, const char* fs, std::string& error) {
  const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!v || !f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error += std::string("program: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct MeshGl {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;  ///< indices
};

struct TextVertex {
  float x, y, u, v, r, g, b, a;
};

struct UiInstance {
  float x, y, w, h, r, g, b, a, radius, icon;
};

// One batch of world instances inside the frame's single instance upload. Mirrored instances
// (a model matrix that turns space inside out) see their meshes wound the other way round.
struct Batch {
  Mesh mesh = Mesh::Box;
  size_t first = 0, count = 0;
  bool mirrored = false;
};

bool Mirrored(const glm::mat4& m) { return glm::determinant(glm::mat3(m)) < 0; }

}  // namespace

struct GlRenderer::Impl {
  int samples = 1;
  bool backFaces = false;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  int msWidth = 0, msHeight = 0;
  GLuint solid = 0, ground = 0, shadow = 0, ui = 0, icons = 0, text = 0;
  GLint sViewProj = -1, sLight = -1, sEye = -1, sSky = -1, sParticle = -1;
  GLint gViewProj = -1, gEye = -1, gSky = -1, gRoad = -1;
  GLint hViewProj = -1;
  GLint uScreen = -1, iScreen = -1;
  GLint tScreen = -1, tAtlas = -1;
  std::array<MeshGl, kMeshCount> meshes;
  GLuint instanceVbo = 0;
  GLuint quadVao = 0, quadVbo = 0, uiVbo = 0;
  GLuint textVao = 0, textVbo = 0;
  GLuint atlas = 0;
  Font font;
  DrawList list;
  std::vector<float> staging;
  std::vector<GlyphQuad> glyphs;
  std::vector<TextVertex> textVerts;
  std::vector<UiInstance> uiRects;
  std::vector<UiCommand> feelUi;
  DrawList picture;  // a unit drawn on a card, one at a time
  std::string notice;  // the front end's, drawn over the UI

  void FreeTarget() {
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    if (msColor) glDeleteRenderbuffers(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    msFbo = msColor = msDepth = 0;
    msWidth = msHeight = 0;
  }

  // The multisampled target for a framebuffer of this size; false when the context refuses it.
  bool Target(int w, int h) {
    if (msFbo && w == msWidth && h == msHeight) return true;
    FreeTarget();
    glGenFramebuffers(1, &msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glGenRenderbuffers(1, &msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glGenRenderbuffers(1, &msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      FreeTarget();
      samples = 1;  // not offered after all: draw straight from now on
      return false;
    }
    msWidth = w;
    msHeight = h;
    return true;
  }

  ~Impl() {
    FreeTarget();
    for (auto& m : meshes) {
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
      glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteBuffers(1, &instanceVbo);
    glDeleteBuffers(1, &quadVbo);
    glDeleteBuffers(1, &uiVbo);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteBuffers(1, &textVbo);
    glDeleteVertexArrays(1, &textVao);
    glDeleteTextures(1, &atlas);
    for (GLuint p : {solid, ground, shadow, ui, icons, text}) glDeleteProgram(p);
  }

  void Upload(Mesh which, const MeshData& data) {
    MeshGl& m = meshes[static_cast<size_t>(which)];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)), data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(sizeof(glm::vec3)));
    for (GLuint i = 0; i < 5; ++i) {
      glEnableVertexAttribArray(2 + i);
      glVertexAttribDivisor(2 + i, 1);
    }
    m.count = static_cast<GLsizei>(data.indices.size());
    glBindVertexArray(0);
  }

  // Appends the instances of a list that are (or are not) mirrored to the frame's instance data;
  // the batch says where they went.
  Batch Stage(Mesh mesh, const std::vector<Instance>& items, bool mirrored = false) {
    Batch b{mesh, staging.size() / 20, 0, mirrored};
    for (const Instance& it : items) {
      if (Mirrored(it.model) != mirrored) continue;
      const float* m = glm::value_ptr(it.model);
      staging.insert(staging.end(), m, m + 16);
      staging.insert(staging.end(), {it.color.r, it.color.g, it.color.b, it.color.a});
      ++b.count;
    }
    return b;
  }

  void Draw(const Batch& b) {
    if (b.count == 0) return;
    const MeshGl& m = meshes[static_cast<size_t>(b.mesh)];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    constexpr GLsizei stride = 20 * sizeof(float);
    const uintptr_t base = b.first * stride;
    for (GLuint i = 0; i < 5; ++i)
      glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
    glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(b.count));
  }

  // A closed solid's far side is always behind its near side, so it is left out. The view turns
  // space inside out (it flips z), so the near side of a solid wound counter-clockwise from
  // outside reaches the screen clockwise; a mirrored instance turns it back.
  void DrawSolid(const Batch& b) {
    if (b.count == 0) return;
    if (backFaces) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      glFrontFace(b.mirrored ? GL_CCW : GL_CW);
    }
    Draw(b);
  }

  // The solid batches in the lit program: the world's, and a card's unit in its own view.
  void DrawSolids(std::span<const Batch> solids, const glm::mat4& viewProj, engine::Vec3 eye) {
    const glm::vec3 light = glm::normalize(glm::vec3(0.45f, 1.0f, -0.35f));
    glUseProgram(solid);
    glUniformMatrix4fv(sViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(sLight, light.x, light.y, light.z);
    glUniform3f(sEye, eye.x, eye.y, eye.z);
    glUniform3f(sSky, kSky.r, kSky.g, kSky.b);
    glUniform1i(sParticle, 0);
    for (const Batch& b : solids) DrawSolid(b);
  }

  void DrawWorld(const engine::Camera& camera, engine::Vec2 screen, float now, const engine::Scene& scene,
                 const game::Feedback* feedback, Palette palette) {
    FlashOf flash;
    if (feedback) flash = FlashFrom(*feedback, now);
    CollectScene(scene, now, list, flash, palette);
    const CameraView v = ViewOf(camera, screen);
    const glm::mat4 vp = v.projection * v.view;
    feelUi.clear();
    if (feedback) {
      const float uiScale = std::min(screen.x / 1080.0f, screen.y / 1920.0f);
      CollectFeel(*feedback, vp, v.viewportSize, uiScale, CashTarget(scene, screen), now, feelUi, list, palette);
    }
    // One upload of every instance of the frame; each draw reads its own stretch of it.
    staging.clear();
    const std::array<Batch, 2> groundBatches{Stage(Mesh::Box, list.ground), Stage(Mesh::Box, list.ground, true)};
    std::array<Batch, 2 * kMeshCount> solids;
    for (size_t i = 0; i < kMeshCount; ++i) {
      solids[2 * i] = Stage(static_cast<Mesh>(i), list.solids[i]);
      solids[2 * i + 1] = Stage(static_cast<Mesh>(i), list.solids[i], true);
    }
    const Batch shadows = Stage(Mesh::Disc, list.shadows);
    const Batch particles = Stage(Mesh::Box, list.particles);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(float)), staging.data(), GL_STREAM_DRAW);

    glViewport(static_cast<GLint>(v.viewportOrigin.x), static_cast<GLint>(v.viewportOrigin.y),
               static_cast<GLsizei>(v.viewportSize.x), static_cast<GLsizei>(v.viewportSize.y));
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // Solids first, nearest first by mesh order, so the ground's hidden pixels fail the depth test.
    DrawSolids(solids, vp, v.position);

    glUseProgram(ground);
    glUniformMatrix4fv(gViewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3f(gEye, v.position.x, v.position.y, v.position.z);
    glUniform3f(gSky, kSky.r, kSky.g, kSky.b);
    glUniform4f(gRoad, 2.6f, -12.0f, 60.0f, list.road ? 1.0f : 0.0f);
    for (const Batch& b : groundBatches) DrawSolid(b);
    glDisable(GL_CULL_FACE);  // shadows lie flat; particles are seen through

    // Shadows darken each pixel once, however many blobs overlap there.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    glUseProgram(shadow);
    glUniformMatrix4fv(hViewProj, 1, GL_FALSE, glm::value_ptr(vp));
    Draw(shadows);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_STENCIL_TEST);

    glUseProgram(solid);
    glUniform1i(sParticle, 1);
    Draw(particles);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
  }

  void AddTextQuads(const UiCommand& c, float height, float x, float baseline, engine::Color color) {
    glyphs.clear();
    font.Layout(c.text, height, x, 0, glyphs);
    for (const GlyphQuad& q : glyphs) {
      // Glyph y runs down from the baseline; the screen's runs up.
      const float y0 = baseline - q.y0, y1 = baseline - q.y1;
      const TextVertex a{q.x0, y0, q.s0, q.t0, color.r, color.g, color.b, color.a};
      const TextVertex b{q.x1, y0, q.s1, q.t0, color.r, color.g, color.b, color.a};
      const TextVertex cc{q.x1, y1, q.s1, q.t1, color.r, color.g, color.b, color.a};
      const TextVertex d{q.x0, y1, q.s0, q.t1, color.r, color.g, color.b, color.a};
      textVerts.insert(textVerts.end(), {a, b, cc, a, cc, d});
    }
  }

  void AddText(const UiCommand& c) {
    if (!font.Loaded()) return;
    const TextPlacement at = PlaceText(font, c.text, c.pixelSize, c.rect);
    const float height = at.height, x = at.x, baseline = at.baseline;
    // A soft drop shadow keeps light labels readable over the bright battlefield.
    const float off = std::max(1.0f, height * 0.06f);
    AddTextQuads(c, height, x + off * 0.6f, baseline - off, {0, 0, 0, 0.55f * c.color.a});
    AddTextQuads(c, height, x, baseline, c.color);
  }

  // A unit drawn from its own looks in a rectangle of the UI (a card's picture): lit like the
  // battlefield, in depth of its own, over what the UI drew there so far.
  void DrawPicture(const UiCommand& c, engine::Vec2 screen, float now, Palette palette) {
    CollectObject(*c.model, now, picture, palette);
    if (picture.SolidCount() == 0 || c.rect.IsEmpty()) return;
    const CameraView v = PictureView(picture, c.rect, c.model->Forward(), c.yaw, c.pitch);
    staging.clear();
    std::array<Batch, 2 * kMeshCount> solids;
    for (size_t i = 0; i < kMeshCount; ++i) {
      solids[2 * i] = Stage(static_cast<Mesh>(i), picture.solids[i]);
      solids[2 * i + 1] = Stage(static_cast<Mesh>(i), picture.solids[i], true);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(float)), staging.data(), GL_STREAM_DRAW);
    const auto x = static_cast<GLint>(std::floor(c.rect.min.x)), y = static_cast<GLint>(std::floor(c.rect.min.y));
    const auto w = static_cast<GLsizei>(std::ceil(c.rect.Size().x)), h = static_cast<GLsizei>(std::ceil(c.rect.Size().y));
    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    DrawSolids(solids, v.projection * v.view, v.position);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }

  // The UI in its own order, drawn in runs of rectangles and runs of text from one upload each.
  void DrawUi(const engine::Scene& scene, engine::Vec2 screen, const game::Feedback* feedback, float now, Palette palette) {
    std::vector<UiCommand> commands = std::move(feelUi);
    CollectWallsPulse(screen, commands);
    std::vector<UiCommand> hud = CollectUi(scene, screen);
    commands.insert(commands.end(), std::make_move_iterator(hud.begin()), std::make_move_iterator(hud.end()));
    if (feedback) CollectEndNumbers(*feedback, scene, screen, now, commands);
    if (!notice.empty()) AddNotice(commands, notice, screen);
    // Runs of text, of plain rectangles and of icons, each drawn by its own program.
    enum class RunKind { Text, Plain, Icons, Picture };
    struct Run {
      RunKind kind;
      size_t first, count;
    };
    std::vector<Run> runs;
    uiRects.clear();
    textVerts.clear();
    for (const UiCommand& c : commands) {
      if (c.color.a <= 0) continue;  // nothing to see
      if (c.kind == UiCommand::Kind::Model) {
        // A run of its own that names its command (drawn in its place among the others).
        if (c.model) runs.push_back({RunKind::Picture, static_cast<size_t>(&c - commands.data()), 1});
        continue;
      }
      const RunKind kind = c.kind == UiCommand::Kind::Text ? RunKind::Text : c.icon == Icon::None ? RunKind::Plain : RunKind::Icons;
      const bool isText = kind == RunKind::Text;
      const size_t before = isText ? textVerts.size() : uiRects.size();
      if (isText) {
        AddText(c);
      } else {
        const engine::Vec2 size = c.rect.Size();
        uiRects.push_back({c.rect.min.x, c.rect.min.y, size.x, size.y, c.color.r, c.color.g, c.color.b, c.color.a,
                           c.radius, static_cast<float>(c.icon)});
      }
      const size_t after = isText ? textVerts.size() : uiRects.size();
      if (after == before) continue;
      if (runs.empty() || runs.back().kind != kind) runs.push_back({kind, before, 0});
      runs.back().count += after - before;
    }
    glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiRects.size() * sizeof(UiInstance)), uiRects.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, textVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(textVerts.size() * sizeof(TextVertex)), textVerts.data(), GL_STREAM_DRAW);
    for (const Run& r : runs) {
      if (r.kind == RunKind::Picture) {
        DrawPicture(commands[r.first], screen, now, palette);
      } else if (r.kind == RunKind::Text) {
        glUseProgram(text);
        glUniform2f(tScreen, screen.x, screen.y);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glUniform1i(tAtlas, 0);
        glBindVertexArray(textVao);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.first), static_cast<GLsizei>(r.count));
      } else {
        const bool withIcons = r.kind == RunKind::Icons;
        glUseProgram(withIcons ? icons : ui);
        glUniform2f(withIcons ? iScreen : uScreen, screen.x, screen.y);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        constexpr GLsizei stride = sizeof(UiInstance);
        const uintptr_t base = r.first * stride;
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 4 * sizeof(float)));
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 8 * sizeof(float)));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(r.count));
      }
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }

  // The front end's notice: a dark red band across the screen below the HUD's top row, one line of text.
  static void AddNotice(std::vector<UiCommand>& commands, const std::string& words, engine::Vec2 screen) {
    const float band = std::max(24.0f, screen.y * 0.045f);
    // Just under the top row of the HUD (pause, speed, level, cash), so it covers none of them.
    const float top = screen.y * (1.0f - 0.085f);
    UiCommand back;
    back.rect = {{0, top - band}, {screen.x, top}};
    back.color = {0.45f, 0.05f, 0.05f, 0.85f};
    commands.push_back(back);
    UiCommand line = back;
    line.kind = UiCommand::Kind::Text;
    line.color = {1, 1, 1, 1};
    line.text = words;
    line.pixelSize = band * 0.5f;
    commands.push_back(std::move(line));
  }
};

GlRenderer::GlRenderer() = default;
GlRenderer::~GlRenderer() = default;

bool GlRenderer::Init(const std::string& fontPath, std::string& error) {
  auto impl = std::make_unique<Impl>();
  Impl& r = *impl;
  r.solid = Program(kSolidVs, kSolidFs, error);
  r.ground = Program(kGroundVs, kGroundFs, error);
  r.shadow = Program(kShadowVs, kShadowFs, error);
  r.ui = Program(kUiVs, (std::string("#version 300 es\n#define ICONS 0\n") + kUiFs).c_str(), error);
  r.icons = Program(kUiVs, (std::string("#version 300 es\n#define ICONS 1\n") + kUiFs).c_str(), error);
  r.text = Program(kTextVs, kTextFs, error);
  if (!r.solid || !r.ground || !r.shadow || !r.ui || !r.icons || !r.text) return false;
  r.sViewProj = glGetUniformLocation(r.solid, "uViewProj");
  r.sLight = glGetUniformLocation(r.solid, "uLightDir");
  r.sEye = glGetUniformLocation(r.solid, "uEye");
  r.sSky = glGetUniformLocation(r.solid, "uSky");
  r.sParticle = glGetUniformLocation(r.solid, "uParticle");
  r.gViewProj = glGetUniformLocation(r.ground, "uViewProj");
  r.gEye = glGetUniformLocation(r.ground, "uEye");
  r.gSky = glGetUniformLocation(r.ground, "uSky");
  r.gRoad = glGetUniformLocation(r.ground, "uRoad");
  r.hViewProj = glGetUniformLocation(r.shadow, "uViewProj");
  r.uScreen = glGetUniformLocation(r.ui, "uScreen");
  r.iScreen = glGetUniformLocation(r.icons, "uScreen");
  r.tScreen = glGetUniformLocation(r.text, "uScreen");
  r.tAtlas = glGetUniformLocation(r.text, "uAtlas");

  glGenBuffers(1, &r.instanceVbo);
  for (size_t i = 0; i < kMeshCount; ++i) r.Upload(static_cast<Mesh>(i), UnitMesh(static_cast<Mesh>(i)));

  const float quad[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  glGenVertexArrays(1, &r.quadVao);
  glBindVertexArray(r.quadVao);
  glGenBuffers(1, &r.quadVbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.quadVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glGenBuffers(1, &r.uiVbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.uiVbo);
  for (GLuint i = 1; i <= 3; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }

  glGenVertexArrays(1, &r.textVao);
  glBindVertexArray(r.textVao);
  glGenBuffers(1, &r.textVbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.textVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);
  std::string fontError;
  if (!fontPath.empty() && r.font.Load(fontPath, fontError)) {
    glGenTextures(1, &r.atlas);
    glBindTexture(GL_TEXTURE_2D, r.atlas);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 r.font.Atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    error = fontPath.empty() ? "no font found: text is not drawn" : fontError + ": text is not drawn";
  }
  impl_ = std::move(impl);
  return true;
}

void GlRenderer::DrawBackFaces(bool on) {
  if (impl_) impl_->backFaces = on;
}

void GlRenderer::SetSamples(int samples) {
  if (!impl_) return;
  GLint most = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  impl_->samples = std::clamp(samples, 1, std::max(most, 1));
  impl_->FreeTarget();
}

std::string GlRenderer::RendererName() {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name ? reinterpret_cast<const char*>(name) : "";
}

bool GlRenderer::SoftwareRenderer(const std::string& name) {
  for (const char* cpu : {"llvmpipe", "softpipe", "SwiftShader", "swiftshader", "Software"})
    if (name.find(cpu) != std::string::npos) return true;
  return false;
}

void GlRenderer::Render(engine::Engine& engine, engine::Vec2 framebuffer, const game::Feedback* feedback) {
  if (!impl_) return;
  const engine::Vec2 screen = glm::max(framebuffer, engine::Vec2(1, 1));
  GLint out = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &out);
  const int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);
  const bool multisampled = impl_->samples > 1 && impl_->Target(w, h);
  if (multisampled) glBindFramebuffer(GL_FRAMEBUFFER, impl_->msFbo);
  RenderInto(engine, screen, feedback);
  if (multisampled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(out));
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(out));
  }
}

void GlRenderer::RenderInto(engine::Engine& engine, engine::Vec2 screen, const game::Feedback* feedback) {
  glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
  glClearColor(kSky.r, kSky.g, kSky.b, 1);
  glClearStencil(0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (!engine.HasScene()) return;
  const engine::Scene& scene = engine.ActiveScene();
  // The player's palette, read every frame so a toggle shows at once; the store is only read.
  const Palette palette = PaletteFor(engine.Prefs());
  if (const engine::Camera* cam = engine::Camera::main.Get(); cam && cam->IsEnabled() && cam->Owner().ActiveInHierarchy())
    impl_->DrawWorld(*cam, screen, static_cast<float>(engine.Time()), scene, feedback, palette);
  impl_->notice = notice;
  impl_->DrawUi(scene, screen, feedback, static_cast<float>(engine.Time()), palette);
}

}  // namespace app::render
