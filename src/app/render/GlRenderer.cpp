#include "app/render/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/render/FrameList.h"
#include "app/render/MeshList.h"
#include "app/render/CullList.h"
#include "app/render/PosedList.h"
#include "app/render/Font.h"
#include "app/render/Gl.h"
#include "app/render/Shaders.h"
#include "app/render/TextFit.h"

namespace app::render {
namespace {

using namespace shaders;

glm::vec3 Rgb(engine::Color c) { return {c.r, c.g, c.b}; }

constexpr int32_t kGroundPatterns = 6;  // GroundLook::pattern 0 to 5

// Messages are appended to `error`, not assigned, so the logs of several broken shaders add up.
// Returns 0 on failure, which is never a valid shader name.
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

// Both stages are compiled before either result is looked at, so one call reports the errors of
// both. Returns 0 when a stage or the link fails.
GLuint Program(const char* vs, const char* fs, std::string& error) {
  const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!v || !f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; it lives on until the program it belongs to is
  // deleted, so no one has to keep these two names.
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

// The names stay zero until Upload fills them, and deleting a zero name does nothing in GL, so an
// Impl whose Init stopped early can still be destroyed.
struct MeshGl {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;  ///< indices
};

// Eight tightly packed floats, 32 bytes: position at byte 0, atlas coordinates at 8, colour at 16.
// Init's attribute offsets for the text buffer repeat this layout, so change both together.
struct TextVertex {
  float x, y, u, v, r, g, b, a;
};

// Ten tightly packed floats, 40 bytes: rectangle at byte 0, colour at 16, radius and icon at 32.
// DrawUi sets its attribute pointers to these offsets. The icon number travels as a float and the
// vertex shader rounds it back to an integer.
struct UiInstance {
  float x, y, w, h, r, g, b, a, radius, icon;
};

// One batch of world instances inside the frame's single instance upload. Mirrored instances
// (a model matrix that turns space inside out) see their meshes wound the other way round.
struct Batch {
  Mesh mesh = Mesh::Box;
  size_t first = 0, count = 0;
  bool mirrored = false;
  bool far = false;  ///< drawn with the mesh's cheaper form (FarMesh)
};

// The sign of the determinant tells it: a scale of (-1, 1, 1) gives -1 and is mirrored, while (-1,
// -1, 1) gives 1 and is only a rotation. A flattened model with determinant 0 counts as not
// mirrored.
bool Mirrored(const glm::mat4& m) { return glm::determinant(glm::mat3(m)) < 0; }

// Which instances of a list a batch takes by their size on the screen: all, or only those that
// are (or are not) small for their distance from the eye.
enum class Reach { Any, Near, Far };
// A round solid whose largest side is under this share of its distance from the eye (about a
// degree of the view, a few dozen pixels on a phone) is drawn in its cheaper form: its facets
// are too small to tell apart there.
constexpr float kFarShare = 0.015f;
// A unit drawn whole takes its least form (PosedKind::least) when its middle round part is
// smaller still: this share of kFarShare, a few pixels on a phone's screen.
constexpr float kLeastShare = 0.5f;

bool Far(const glm::mat4& m, engine::Vec3 eye) {
  const float side2 = std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                                glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))});
  const glm::vec3 d = glm::vec3(m[3]) - eye;
  return side2 < glm::dot(d, d) * kFarShare * kFarShare;
}

bool HasFarForm(Mesh m) { return m == Mesh::Sphere || m == Mesh::Cylinder || m == Mesh::Cone; }

// The stencil bit the world's pass sets where an enemy drawn whole is the nearest thing (and
// clears where anything drawn after it is nearer), so the see-through pass needs no pass of its
// own to find those pixels; the lower bits are the blob shadows' and the see-through pass's.
constexpr GLuint kNearestEnemy = 0x80;
// Floats a posed instance takes: its matrix, its flashes and its channels.
constexpr size_t kPosedStride = 16 + 4 + 2 * PosedKind::kMostChannels;

}  // namespace

struct GlRenderer::Impl {
  int samples = 1;
  bool backFaces = false;
  bool farForms = true;
  bool leastForms = false;  // units drawn whole a few pixels tall take their least form
  bool cullSeeThrough = true;  // hidden enemies nothing but enemies can cover are not drawn
  SeeThroughCull seeThroughCull;
  std::vector<uint32_t> seeThroughKept;
  size_t seeThroughDrawn = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  int msWidth = 0, msHeight = 0;
  GLuint solid = 0, seeThrough = 0, shadow = 0, sky = 0, ui = 0, icons = 0, text = 0;
  // One ground program a pattern (GroundLook::pattern), each with its uniforms.
  struct GroundProgram {
    GLuint program = 0;
    GLint viewProj = -1, eye = -1, sky = -1, accent = -1;
  };
  std::array<GroundProgram, kGroundPatterns> grounds;
  // What every lit world program (the solids', the units drawn whole, and their sunlit variants)
  // is told of the view and the light.
  struct LitUniforms {
    GLint viewProj = -1, light = -1, eye = -1, toEye = -1, sky = -1;
  };
  static LitUniforms LitUniformsOf(GLuint p) {
    return {glGetUniformLocation(p, "uViewProj"), glGetUniformLocation(p, "uLightDir"), glGetUniformLocation(p, "uEye"),
            glGetUniformLocation(p, "uToEye"), glGetUniformLocation(p, "uSky")};
  }
  void UseLit(GLuint program, const LitUniforms& u, const glm::mat4& view, const glm::mat4& viewProj, engine::Vec3 eye,
              const Frame& frame) {
    // The view's +z in the world (GL looks along -z): back towards the eye.
    const glm::vec3 toEye = glm::normalize(glm::vec3(view[0][2], view[1][2], view[2][2]));
    const glm::vec3 haze = Rgb(frame.list.look.skyHorizon);
    glUseProgram(program);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(u.light, frame.light.x, frame.light.y, frame.light.z);
    glUniform3f(u.eye, eye.x, eye.y, eye.z);
    glUniform3f(u.toEye, toEye.x, toEye.y, toEye.z);
    glUniform3f(u.sky, haze.x, haze.y, haze.z);
  }
  LitUniforms solidLit;
  GLint sParticle = -1;
  GLint hViewProj = -1, hShade = -1;
  GLint eViewProj = -1;
  GLint kInverseViewProj = -1, kEye = -1, kLight = -1, kTop = -1, kSky = -1, kFrom = -1;
  GLuint skyVao = 0, skyVbo = 0;
  GLsizei skyVertices = 0;
  GLuint road = 0;
  GLint rViewProj = -1, rEye = -1, rSky = -1, rColor = -1;
  GLuint roadVao = 0, roadVbo = 0;
  std::vector<RoadVertex> roadUploaded;  // what roadVbo holds

  GLint uScreen = -1, iScreen = -1;
  GLint tScreen = -1, tAtlas = -1;
  std::array<MeshGl, kMeshCount> meshes;
  std::array<MeshGl, kMeshCount> farMeshes;  ///< the cheaper forms (FarMesh)
  GLuint instanceVbo = 0;
  GLuint quadVao = 0, quadVbo = 0, uiVbo = 0;
  GLuint textVao = 0, textVbo = 0;
  GLuint atlas = 0;
  Font font;
  std::vector<float> staging;
  std::vector<GlyphQuad> glyphs;
  std::vector<TextVertex> textVerts;
  std::vector<UiInstance> uiRects;

  // The sun's soft shadows (ShadowList.h): the depth map is made on the first frame that draws
  // them; a context that refuses it, or the programs, keeps the blob discs.
  ShadowMode shadowMode = ShadowMode::Auto;
  bool software = false;  ///< the renderer runs on the processor (SoftwareRenderer)
  int sunTexels = 1024;
  GLuint sunFbo = 0, sunDepth = 0;
  int sunMade = 0;             ///< texels a side of the map as made (0: none)
  int sunRefused = 0;          ///< the size the context last refused
  bool sunProgramsTried = false;
  bool sunPrograms = false;    ///< the sunlit and caster programs were built
  bool drewSoft = false;       ///< this (or the last) frame's world has soft shadows
  SunBox sunBox;               ///< the last frame's box, kept so the next keeps its texels
  // What a program that receives the sun's shadows is told of them.
  struct SunUniforms {
    GLint map = -1, matrix = -1, texel = -1, offset = -1, reach = -1, shade = -1;
  };
  // A depth-only program beside each colour program whose batches cast shadows.
  struct CasterProgram {
    GLuint program = 0;
    GLint viewProj = -1;
  };
  CasterProgram solidCaster, posedCaster;
  GLuint sunSolid = 0, sunRoad = 0, sunPosed = 0;
  SunUniforms sunSolidSun, sunRoadSun, sunPosedSun;
  LitUniforms sunPosedLit, sunSolidLit;
  GLint ssParticle = -1;
  GLint srViewProj = -1, srEye = -1, srSky = -1, srColor = -1;
  std::array<GroundProgram, kGroundPatterns> sunGrounds;
  std::array<SunUniforms, kGroundPatterns> sunGroundSun;
  // --- Units drawn whole (PosedList.h) ---
  GLuint posedSolid = 0, posedHidden = 0;
  LitUniforms posedLit;
  GLint qViewProj = -1, qTint = -1;
  GLuint posedVbo = 0;
  struct KindGl {
    MeshGl mesh, far, least;
  };
  std::vector<KindGl> kindMeshes;          // the uploaded kinds of `kindsOf`, in its order
  std::weak_ptr<const PosedKinds> kindsOf;  // the collector's kinds they are
  // One batch of posed instances: a kind in one form (0 near, 1 far, 2 least), as it is or
  // mirrored, in `posedStaging`.
  struct PosedBatch {
    uint32_t kind = 0;
    size_t first = 0, count = 0;
    bool mirrored = false;
    uint8_t form = 0;
    bool enemy = false;  ///< marks the pixels where it is the nearest (kNearestEnemy)
  };
  std::vector<uint8_t> posedEnemy;  // of each of the frame's posed instances
  bool marked = false;              // this frame's world pass sets kNearestEnemy
  std::vector<float> posedStaging;
  std::vector<PosedBatch> posedBatches, posedHiddenBatches;
  std::vector<std::vector<uint32_t>> byKind;

  void FreePosed() {
    for (KindGl& k : kindMeshes)
      for (MeshGl* m : {&k.mesh, &k.far, &k.least}) {
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ebo);
        glDeleteVertexArrays(1, &m->vao);
      }
    kindMeshes.clear();
  }

  // A vertex array with its vertex and index buffers made and filled; left bound.
  template <class Vertex, class Index>
  static void MakeMesh(MeshGl& m, const std::vector<Vertex>& vertices, const std::vector<Index>& indices) {
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(Index)), indices.data(), GL_STATIC_DRAW);
  }

  void UploadPosed(MeshGl& m, const PosedMesh& data) {
    MakeMesh(m, data.vertices, data.indices);
    constexpr GLsizei stride = sizeof(PosedVertex);
    const auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
    const std::array<std::pair<GLuint, std::pair<GLint, size_t>>, 7> fields{{{0, {3, offsetof(PosedVertex, pos)}},
                                                                              {1, {3, offsetof(PosedVertex, normal)}},
                                                                              {7, {4, offsetof(PosedVertex, color)}},
                                                                              {8, {3, offsetof(PosedVertex, pivot)}},
                                                                              {9, {3, offsetof(PosedVertex, axis)}},
                                                                              {10, {3, offsetof(PosedVertex, lift)}},
                                                                              {11, {3, offsetof(PosedVertex, part)}}}};
    for (const auto& [location, field] : fields) {
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, field.first, GL_FLOAT, GL_FALSE, stride, at(field.second));
    }
    for (GLuint i : {2u, 3u, 4u, 5u, 6u, 12u, 13u, 14u, 15u}) {
      glEnableVertexAttribArray(i);
      glVertexAttribDivisor(i, 1);
    }
    m.count = static_cast<GLsizei>(data.indices.size());
    glBindVertexArray(0);
  }

  // Uploads the kinds not uploaded yet (all of them again for another collector's kinds).
  void UploadKinds(const std::shared_ptr<const PosedKinds>& kinds) {
    if (kindsOf.lock() != kinds) {
      FreePosed();
      kindsOf = kinds;
    }
    if (!kinds) return;
    while (kindMeshes.size() < kinds->kinds.size()) {
      const PosedKind& k = kinds->kinds[kindMeshes.size()];
      KindGl& gl = kindMeshes.emplace_back();
      UploadPosed(gl.mesh, k.mesh);
      UploadPosed(gl.far, k.far);
      UploadPosed(gl.least, k.least);
    }
  }

  // Stages the frame's posed instances by kind, near and far, as they are and mirrored: those of
  // `which` (indices into `list.posed`), or all of them.
  void StagePosed(const DrawList& list, const std::vector<uint32_t>* which, engine::Vec3 eye, std::vector<PosedBatch>& batches) {
    // The world's pass draws enemies apart from the others (they mark the stencil); the hidden
    // ones are all enemies.
    posedEnemy.assign(list.posed.size(), 0);
    if (!which)
      for (const uint32_t i : list.posedSeeThrough)
        if (i < posedEnemy.size()) posedEnemy[i] = 1;
    batches.clear();
    const size_t kindCount = kindMeshes.size();
    byKind.resize(kindCount);
    for (auto& k : byKind) k.clear();
    const size_t n = which ? which->size() : list.posed.size();
    for (size_t j = 0; j < n; ++j) {
      const uint32_t i = which ? (*which)[j] : static_cast<uint32_t>(j);
      if (i < list.posed.size() && list.posed[i].kind < kindCount) byKind[list.posed[i].kind].push_back(i);
    }
    for (uint32_t k = 0; k < kindCount; ++k) {
      if (byKind[k].empty()) continue;
      const float side = list.kinds->kinds[k].roundSide;
      for (const bool enemy : {false, true})
      for (const bool mirrored : {false, true})
        for (const uint8_t form : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
          PosedBatch b{k, posedStaging.size() / kPosedStride, 0, mirrored, form, enemy};
          for (const uint32_t i : byKind[k]) {
            const PosedInstance& p = list.posed[i];
            if ((posedEnemy[i] != 0) != enemy || Mirrored(p.model) != mirrored) continue;
            const glm::mat3 l(p.model);
            const float scale2 = std::max({glm::dot(l[0], l[0]), glm::dot(l[1], l[1]), glm::dot(l[2], l[2])});
            const glm::vec3 d = glm::vec3(p.model[3]) - eye;
            // A hidden enemy shows as a flat tint: its cheaper form is as good there.
            const float reach2 = side * side * scale2, d2 = glm::dot(d, d);
            const bool small = farForms && (which || (side > 0 && reach2 < d2 * kFarShare * kFarShare));
            const bool least = small && leastForms && side > 0 && reach2 < d2 * (kFarShare * kLeastShare) * (kFarShare * kLeastShare);
            if ((least ? 2 : small ? 1 : 0) != form) continue;
            const float* m = glm::value_ptr(p.model);
            posedStaging.insert(posedStaging.end(), m, m + 16);
            posedStaging.insert(posedStaging.end(), {p.glow[0], p.glow[1], 0, 0});
            const auto& channels = list.kinds->kinds[k].channels;
            for (size_t c = 0; c < PosedKind::kMostChannels; ++c) {
              glm::vec2 v(0, 2);  // no rise
              if (c < channels.size())
                v = ChannelMotion(MotionOf(channels[c].role, p.poses[channels[c].slot & 1], channels[c].phase));
              posedStaging.insert(posedStaging.end(), {v.x, v.y});
            }
            ++b.count;
          }
          if (b.count > 0) batches.push_back(b);
        }
    }
  }

  // `bothFaces`: every face drawn, whichever way it turns (the sun's depth map).
  void DrawPosedBatch(const PosedBatch& b, bool bothFaces = false) {
    const KindGl& k = kindMeshes[b.kind];
    const MeshGl& m = b.form == 2 ? k.least : b.form == 1 ? k.far : k.mesh;
    if (backFaces || bothFaces) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      glFrontFace(b.mirrored ? GL_CCW : GL_CW);
    }
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, posedVbo);
    constexpr GLsizei stride = kPosedStride * sizeof(float);
    const uintptr_t base = b.first * stride;
    // The matrix and the flashes at 2 to 6, the channels at 12 to 15.
    for (GLuint i = 0; i < 5; ++i)
      glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
    for (GLuint i = 0; i < 4; ++i)
      glVertexAttribPointer(12 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + (20 + i * 4) * sizeof(float)));
    glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
  }

  // The frame's units drawn whole and its hidden enemies among them, staged and uploaded (before
  // the sun's depth map, which they cast into).
  void StagePosedFrame(const Frame& frame) {
    const DrawList& list = frame.list;
    posedBatches.clear();
    posedHiddenBatches.clear();
    seeThroughDrawn = 0;
    if (list.posed.empty() || !list.kinds || !posedSolid) return;
    UploadKinds(list.kinds);
    const CameraView& v = frame.view;
    posedStaging.clear();
    StagePosed(list, nullptr, v.position, posedBatches);
    const std::vector<uint32_t>* hidden = &list.posedSeeThrough;
    if (cullSeeThrough) {
      seeThroughCull.Keep(list, v.projection * v.view, seeThroughKept);
      hidden = &seeThroughKept;
    }
    seeThroughDrawn = hidden->size();
    StagePosed(list, hidden, v.position, posedHiddenBatches);
    glBindBuffer(GL_ARRAY_BUFFER, posedVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(posedStaging.size() * sizeof(float)), posedStaging.data(), GL_STREAM_DRAW);
  }

  // Solids in the frame counting every part of the units drawn whole, as SoftShadowsFor weighs them.
  static size_t SolidsDrawn(const DrawList& list) {
    size_t n = list.SolidCount();
    if (list.kinds)
      for (const PosedInstance& p : list.posed)
        if (p.kind < list.kinds->kinds.size()) n += list.kinds->kinds[p.kind].parts.size();
    return n;
  }

  // The world's units drawn whole (staged by StagePosedFrame), lit as the solids are, in the sun's
  // shadows when the frame has them.
  void DrawPosed(const Frame& frame, const glm::mat4& vp) {
    const DrawList& list = frame.list;
    marked = false;
    if (posedBatches.empty() && posedHiddenBatches.empty()) return;
    const CameraView& v = frame.view;
    const bool sunlit = drewSoft && sunPosed;
    if (sunlit) UseLit(sunPosed, sunPosedLit, v.view, vp, v.position, frame);
    else UseLit(posedSolid, posedLit, v.view, vp, v.position, frame);
    if (sunlit) SetSunUniforms(sunPosedSun, frame);
    marked = !list.posedSeeThrough.empty();
    if (marked) {
      glEnable(GL_STENCIL_TEST);
      glStencilMask(kNearestEnemy);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    for (const PosedBatch& b : posedBatches) {
      if (marked) glStencilFunc(GL_ALWAYS, b.enemy ? kNearestEnemy : 0, 0xff);
      DrawPosedBatch(b);
    }
    if (marked) {
      glStencilMask(0xff);
      glDisable(GL_STENCIL_TEST);
    }
  }

  // What is drawn after the units drawn whole and may be nearer than one of them clears the mark.
  void ClearsMarks(bool on) {
    if (!marked) return;
    if (on) {
      glEnable(GL_STENCIL_TEST);
      glStencilMask(kNearestEnemy);
      glStencilFunc(GL_ALWAYS, 0, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    } else {
      glStencilMask(0xff);
      glDisable(GL_STENCIL_TEST);
    }
  }

  // The hidden enemies drawn whole, in the see-through pass's state; leaves its program in use.
  void DrawPosedHidden(const glm::mat4& vp, engine::Color tint) {
    if (posedHiddenBatches.empty()) return;
    glUseProgram(posedHidden);
    glUniformMatrix4fv(qViewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform4f(qTint, tint.r, tint.g, tint.b, tint.a);
    for (const PosedBatch& b : posedHiddenBatches) DrawPosedBatch(b);
    glUseProgram(seeThrough);
  }

  // Zeroing the names and the size makes a second call do nothing and forces Target to build
  // afresh.
  void FreeTarget() {
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    if (msColor) glDeleteRenderbuffers(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    msFbo = msColor = msDepth = 0;
    msWidth = msHeight = 0;
  }

  // The multisampled target for a framebuffer of this size; false when the context refuses it.
  bool Target(int w, int h) {
    // Only the size is compared here. A change of the sample count has to free the target itself,
    // as SetSamples does.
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
    // The stencil bits are needed by the shadow pass. Colour and depth must have the same sample
    // count, or the framebuffer is incomplete.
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

  void FreeSunMap() {
    if (sunFbo) glDeleteFramebuffers(1, &sunFbo);
    if (sunDepth) glDeleteTextures(1, &sunDepth);
    sunFbo = sunDepth = 0;
    sunMade = 0;
  }

  static SunUniforms SunUniformsOf(GLuint p) {
    return {glGetUniformLocation(p, "uSunMap"),    glGetUniformLocation(p, "uSunMatrix"),
            glGetUniformLocation(p, "uSunTexel"),  glGetUniformLocation(p, "uSunOffset"),
            glGetUniformLocation(p, "uSunReach"),  glGetUniformLocation(p, "uShade")};
  }

  // The sunlit variants of the solids', the road's and the grounds' programs, and the solids'
  // caster. Any of them failing leaves soft shadows out (the blobs are drawn), not the renderer.
  void InitSunShadows() {
    std::string error;
    const std::string solidVs = WithSunShadows(kSolidVs), solidFs = WithSunShadows(kSolidFs);
    sunSolid = Program(solidVs.c_str(), solidFs.c_str(), error);
    sunRoad = Program(WithSunShadows(kRoadVs).c_str(), solidFs.c_str(), error);
    solidCaster.program = Program(kCasterVs, kCasterFs, error);
    sunPosed = Program(WithSunShadows(kPosedVs).c_str(), solidFs.c_str(), error);
    posedCaster.program = Program(kPosedCasterVs, kCasterFs, error);
    bool ok = sunSolid && sunRoad && solidCaster.program && sunPosed && posedCaster.program;
    const std::string groundVs = WithSunShadows(kGroundVs);
    for (int32_t i = 0; ok && i < kGroundPatterns; ++i) {
      GroundProgram& g = sunGrounds[static_cast<size_t>(i)];
      const std::string fs = "#version 300 es\n#define PATTERN " + std::to_string(i) + "\n#define SUN_SHADOWS\n" + kGroundFs;
      g.program = Program(groundVs.c_str(), fs.c_str(), error);
      if (!g.program) ok = false;
      g.viewProj = glGetUniformLocation(g.program, "uViewProj");
      g.eye = glGetUniformLocation(g.program, "uEye");
      g.sky = glGetUniformLocation(g.program, "uSky");
      g.accent = glGetUniformLocation(g.program, "uAccent");
      sunGroundSun[static_cast<size_t>(i)] = SunUniformsOf(g.program);
    }
    if (!ok) return;
    solidCaster.viewProj = glGetUniformLocation(solidCaster.program, "uViewProj");
    posedCaster.viewProj = glGetUniformLocation(posedCaster.program, "uViewProj");
    sunPosedLit = LitUniformsOf(sunPosed);
    sunPosedSun = SunUniformsOf(sunPosed);
    sunSolidLit = LitUniformsOf(sunSolid);
    ssParticle = glGetUniformLocation(sunSolid, "uParticle");
    sunSolidSun = SunUniformsOf(sunSolid);
    srViewProj = glGetUniformLocation(sunRoad, "uViewProj");
    srEye = glGetUniformLocation(sunRoad, "uEye");
    srSky = glGetUniformLocation(sunRoad, "uSky");
    srColor = glGetUniformLocation(sunRoad, "uRoadColor");
    sunRoadSun = SunUniformsOf(sunRoad);
    sunPrograms = true;
  }

  // The depth map of the size asked for, made when it is first needed; false when the context
  // refuses it (too large a texture, no depth texture to draw into).
  bool SunMapReady() {
    if (!sunProgramsTried) {
      sunProgramsTried = true;
      InitSunShadows();
    }
    if (!sunPrograms) return false;
    if (sunMade == sunTexels && sunFbo) return true;
    if (sunRefused == sunTexels) return false;
    FreeSunMap();
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    if (sunTexels < 1 || sunTexels > most) {
      sunRefused = sunTexels;
      return false;
    }
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGenTextures(1, &sunDepth);
    glBindTexture(GL_TEXTURE_2D, sunDepth);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, sunTexels, sunTexels);
    // Compared with the depth looked up and filtered between the four nearest texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &sunFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sunFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, sunDepth, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!complete) {
      FreeSunMap();
      sunRefused = sunTexels;
      return false;
    }
    sunMade = sunTexels;
    return true;
  }

  void UseCaster(const CasterProgram& p, const glm::mat4& sunViewProj) {
    glUseProgram(p.program);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(sunViewProj));
  }

  // The sun's depth map for this frame when it has soft shadows (SoftShadowsFor): its box fitted
  // to what the view sees, then every kind of batch that casts drawn into it through its caster
  // program, both sides of each face (a little deeper than they are, so a face in the sun does not
  // shadow itself). The solids cast; the ground, the road, particles and the UI do not. Sets
  // `drewSoft`; leaves the frame's framebuffers bound and the viewport to the caller.
  void DrawSunMap(const Frame& frame, std::span<const Batch> solids) {
    const bool before = drewSoft;
    drewSoft = false;
    // The programs and the map are made only once a frame wants them (most renderers on the
    // processor never do).
    if (!SoftShadowsFor(shadowMode, SolidsDrawn(frame.list), software, true, before) || !SunMapReady()) return;
    SunFit fit;
    fit.texels = sunTexels;
    sunBox = FitSunBox(frame.view, frame.list.groundY, frame.light, sunBox, fit);
    if (!sunBox.valid) return;  // no ground in view: the blobs (if any) as ever
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glBindFramebuffer(GL_FRAMEBUFFER, sunFbo);
    glViewport(0, 0, sunTexels, sunTexels);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2, 4);
    const glm::mat4 vp = sunBox.ViewProjection();
    UseCaster(solidCaster, vp);
    for (const Batch& b : solids) Draw(b);
    if (!posedBatches.empty()) {
      UseCaster(posedCaster, vp);
      for (const PosedBatch& b : posedBatches) DrawPosedBatch(b, true);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glActiveTexture(GL_TEXTURE1);  // the text's atlas keeps unit 0
    glBindTexture(GL_TEXTURE_2D, sunDepth);
    glActiveTexture(GL_TEXTURE0);
    drewSoft = true;
  }

  void SetSunUniforms(const SunUniforms& u, const Frame& frame) {
    const glm::mat4 map = sunBox.MapMatrix();
    const float texel = 1.0f / static_cast<float>(sunTexels);
    const engine::Color shade = frame.list.look.shadow;
    glUniform1i(u.map, 1);
    glUniformMatrix4fv(u.matrix, 1, GL_FALSE, glm::value_ptr(map));
    glUniform2f(u.texel, texel, texel);
    glUniform1f(u.offset, 1.5f * std::max(sunBox.texel.x, sunBox.texel.y));
    glUniform1f(u.reach, sunBox.reach);
    glUniform3f(u.shade, shade.r, shade.g, shade.b);
  }

  // The world's solids lit as DrawSolids lights them, in the sun's shadows where they fall.
  void DrawSunlitSolids(std::span<const Batch> solids, const glm::mat4& view, const glm::mat4& viewProj, engine::Vec3 eye,
                        const Frame& frame) {
    UseLit(sunSolid, sunSolidLit, view, viewProj, eye, frame);
    glUniform1i(ssParticle, 0);
    SetSunUniforms(sunSolidSun, frame);
    for (const Batch& b : solids) DrawSolid(b);
    DrawSolids({}, view, viewProj, eye, frame);  // the plain lit program's uniforms, for the particles
  }

  // UseRoad's sunlit variant.
  void UseSunlitRoad(const Frame& frame, const glm::mat4& vp) {
    UseRoadProgram(sunRoad, srViewProj, srEye, srSky, srColor, frame, vp);
    SetSunUniforms(sunRoadSun, frame);
  }

  ~Impl() {
    FreeTarget();
    FreeSunMap();
    for (GLuint p : {sunSolid, sunRoad, sunPosed, solidCaster.program, posedCaster.program}) glDeleteProgram(p);
    for (const GroundProgram& g : sunGrounds) glDeleteProgram(g.program);
    FreePosed();
    glDeleteBuffers(1, &posedVbo);
    for (GLuint p : {posedSolid, posedHidden}) glDeleteProgram(p);
    for (auto& m : meshes) {
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
      glDeleteVertexArrays(1, &m.vao);
    }
    for (auto& m : farMeshes) {
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
      glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteBuffers(1, &instanceVbo);
    glDeleteBuffers(1, &quadVbo);
    glDeleteBuffers(1, &skyVbo);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteBuffers(1, &roadVbo);
    glDeleteVertexArrays(1, &roadVao);

    glDeleteBuffers(1, &uiVbo);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteBuffers(1, &textVbo);
    glDeleteVertexArrays(1, &textVao);
    glDeleteTextures(1, &atlas);
    for (GLuint p : {solid, seeThrough, shadow, sky, road, ui, icons, text}) glDeleteProgram(p);
    for (const GroundProgram& g : grounds) glDeleteProgram(g.program);
  }

  void Upload(MeshGl& m, const MeshData& data) {
    MakeMesh(m, data.vertices, data.indices);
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
  Batch Stage(Mesh mesh, const std::vector<Instance>& items, bool mirrored = false, Reach reach = Reach::Any,
              engine::Vec3 eye = {}) {
    Batch b{mesh, staging.size() / 20, 0, mirrored, reach == Reach::Far};
    for (const Instance& it : items) {
      if (Mirrored(it.model) != mirrored) continue;
      if (reach != Reach::Any && Far(it.model, eye) != (reach == Reach::Far)) continue;
      const float* m = glm::value_ptr(it.model);
      staging.insert(staging.end(), m, m + 16);
      staging.insert(staging.end(), {it.color.r, it.color.g, it.color.b, it.color.a});
      ++b.count;
    }
    return b;
  }

  void Draw(const Batch& b) {
    if (b.count == 0) return;
    const MeshGl& m = (b.far ? farMeshes : meshes)[static_cast<size_t>(b.mesh)];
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
    // With back faces wanted, culling is off and the winding no longer matters, so mirrored and
    // plain batches draw alike.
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
  void DrawSolids(std::span<const Batch> solids, const glm::mat4& view, const glm::mat4& viewProj, engine::Vec3 eye,
                  const Frame& frame) {
    UseLit(solid, solidLit, view, viewProj, eye, frame);
    glUniform1i(sParticle, 0);
    for (const Batch& b : solids) DrawSolid(b);
  }

  // Enemies hidden behind something nearer, as a tinted shape over what hides them: first every
  // pixel where an enemy is itself the nearest thing is marked in the stencil (nothing drawn), then
  // the enemies' shapes are blended in, once a pixel, only where they lie behind what was drawn and
  // no enemy was marked. An enemy in plain view, and one enemy's parts behind its own, stay as they
  // are. Leaves blending on and the depth test at GL_LESS without writing, as the shadows do.
  void DrawSeeThrough(std::span<const Batch> hidden, const glm::mat4& vp, engine::Color tint) {
    glStencilMask(~kNearestEnemy);  // the enemies drawn whole marked their pixels already
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glUseProgram(seeThrough);
    glUniformMatrix4fv(eViewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);  // its own depth, worked out by another program, passes
    glPolygonOffset(-1, -2);
    for (const Batch& b : hidden) DrawSolid(b);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glDepthFunc(GL_GREATER);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const Batch& b : hidden) DrawSolid(b);
    DrawPosedHidden(vp, tint);
    glDepthFunc(GL_LESS);
    glStencilMask(0xff);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
  }

  // A road program (plain or sunlit) with this frame's uniforms, and the road's vertices bound.
  void UseRoadProgram(GLuint program, GLint viewProjAt, GLint eyeAt, GLint skyAt, GLint colorAt, const Frame& frame,
                      const glm::mat4& vp) {
    const GroundLook& look = frame.list.look;
    const glm::vec3 haze = Rgb(look.skyHorizon), dirt = Rgb(look.road);
    glUseProgram(program);
    glUniformMatrix4fv(viewProjAt, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3f(eyeAt, frame.view.position.x, frame.view.position.y, frame.view.position.z);
    glUniform3f(skyAt, haze.x, haze.y, haze.z);
    glUniform3f(colorAt, dirt.x, dirt.y, dirt.z);
    glBindVertexArray(roadVao);
  }
  void UseRoad(const Frame& frame, const glm::mat4& vp) { UseRoadProgram(road, rViewProj, rEye, rSky, rColor, frame, vp); }

  void DrawWorld(const Frame& frame) {
    const DrawList& list = frame.list;
    const CameraView& v = frame.view;
    const glm::mat4 vp = v.projection * v.view;
    // One upload of every instance of the frame; each draw reads its own stretch of it.
    staging.clear();
    const std::array<Batch, 2> groundBatches{Stage(Mesh::Box, list.ground), Stage(Mesh::Box, list.ground, true)};
    // Each mesh near and far (round solids small on the screen take their cheaper form), each
    // as it is and mirrored.
    std::array<Batch, 4 * kMeshCount> solids;
    for (size_t i = 0; i < kMeshCount; ++i) {
      const auto mesh = static_cast<Mesh>(i);
      const Reach near = HasFarForm(mesh) && farForms ? Reach::Near : Reach::Any;
      for (const bool mirrored : {false, true}) {
        solids[4 * i + (mirrored ? 1 : 0)] = Stage(mesh, list.solids[i], mirrored, near, v.position);
        if (HasFarForm(mesh) && farForms) solids[4 * i + (mirrored ? 3 : 2)] = Stage(mesh, list.solids[i], mirrored, Reach::Far, v.position);
      }
    }
    // The hidden enemies' shapes, staged as their solids are (the same forms, so the same depths).
    std::array<Batch, 4 * kMeshCount> hidden;
    size_t hiddenCount = 0;
    for (size_t i = 0; i < kMeshCount; ++i) {
      const auto mesh = static_cast<Mesh>(i);
      if (list.seeThrough[i].empty()) continue;
      hiddenCount += list.seeThrough[i].size();
      const Reach near = HasFarForm(mesh) && farForms ? Reach::Near : Reach::Any;
      for (const bool mirrored : {false, true}) {
        hidden[4 * i + (mirrored ? 1 : 0)] = Stage(mesh, list.seeThrough[i], mirrored, near, v.position);
        if (HasFarForm(mesh) && farForms) hidden[4 * i + (mirrored ? 3 : 2)] = Stage(mesh, list.seeThrough[i], mirrored, Reach::Far, v.position);
      }
    }
    const Batch shadows = Stage(Mesh::Disc, list.shadows);
    const Batch particles = Stage(Mesh::Box, list.particles);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(float)), staging.data(), GL_STREAM_DRAW);
    StagePosedFrame(frame);
    DrawSunMap(frame, solids);

    glViewport(static_cast<GLint>(v.viewportOrigin.x), static_cast<GLint>(v.viewportOrigin.y),
               static_cast<GLsizei>(v.viewportSize.x), static_cast<GLsizei>(v.viewportSize.y));
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // Solids first, nearest first by mesh order, so the ground's hidden pixels fail the depth test.
    if (drewSoft) DrawSunlitSolids(solids, v.view, vp, v.position, frame);
    else DrawSolids(solids, v.view, vp, v.position, frame);
    DrawPosed(frame, vp);

    const GroundLook& look = list.look;
    if (!list.road.empty()) {
      // The road's solid middle before the ground, so the ground's pattern is not worked out under it.
      // The road changes only with the level: it is uploaded again only when it changed.
      if (list.road.size() != roadUploaded.size() ||
          std::memcmp(list.road.data(), roadUploaded.data(), list.road.size() * sizeof(RoadVertex)) != 0) {
        glBindVertexArray(roadVao);
        glBindBuffer(GL_ARRAY_BUFFER, roadVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.road.size() * sizeof(RoadVertex)), list.road.data(), GL_STATIC_DRAW);
        roadUploaded = list.road;
      }
      if (drewSoft) UseSunlitRoad(frame, vp);
      else UseRoad(frame, vp);
      glDisable(GL_CULL_FACE);  // it lies flat, seen from above
      ClearsMarks(true);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.roadMiddle));
      ClearsMarks(false);
    }
    const auto pattern = static_cast<size_t>(std::clamp<int32_t>(look.pattern, 0, kGroundPatterns - 1));
    const GroundProgram& g = (drewSoft ? sunGrounds : grounds)[pattern];
    glUseProgram(g.program);
    if (drewSoft) SetSunUniforms(sunGroundSun[pattern], frame);
    glUniformMatrix4fv(g.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3f(g.eye, v.position.x, v.position.y, v.position.z);
    const glm::vec3 haze = Rgb(look.skyHorizon), accent = Rgb(look.accent);
    glUniform3f(g.sky, haze.x, haze.y, haze.z);
    glUniform3f(g.accent, accent.x, accent.y, accent.z);
    ClearsMarks(true);
    for (const Batch& b : groundBatches) DrawSolid(b);
    ClearsMarks(false);
    glDisable(GL_CULL_FACE);  // shadows lie flat; particles are seen through

    glDepthMask(GL_FALSE);
    if (list.road.size() > list.roadMiddle) {
      // The road's edges over the ground, blended in; what stands on them hides them.
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      if (drewSoft) UseSunlitRoad(frame, vp);
      else UseRoad(frame, vp);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(list.roadMiddle), static_cast<GLsizei>(list.road.size() - list.roadMiddle));
      glDisable(GL_BLEND);
    }

    // The sky last among the opaque: only the pixels nothing else covered are shaded.
    glDepthFunc(GL_LEQUAL);
    glUseProgram(sky);
    const glm::mat4 inverse = glm::inverse(vp);
    const glm::vec3 top = Rgb(look.skyTop);
    glUniformMatrix4fv(kInverseViewProj, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3f(kEye, v.position.x, v.position.y, v.position.z);
    glUniform3f(kLight, frame.light.x, frame.light.y, frame.light.z);
    glUniform3f(kTop, top.x, top.y, top.z);
    glUniform3f(kSky, haze.x, haze.y, haze.z);
    glUniform1f(kFrom, frame.skyFrom);
    glBindVertexArray(skyVao);
    if (frame.skyFrom < 1) glDrawArrays(GL_TRIANGLES, 0, skyVertices);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);

    // Shadows darken each pixel once, however many blobs overlap there.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    if (!drewSoft) {  // the blobs, where the sun's shadows are not drawn
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, 0, ~kNearestEnemy);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -1);
      glUseProgram(shadow);
      glUniformMatrix4fv(hViewProj, 1, GL_FALSE, glm::value_ptr(vp));
      glUniform3f(hShade, look.shadow.r, look.shadow.g, look.shadow.b);
      Draw(shadows);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_STENCIL_TEST);
    }
    if (hiddenCount > 0 || !posedHiddenBatches.empty()) DrawSeeThrough(hidden, vp, list.posedTint);

    glUseProgram(solid);
    glUniform1i(sParticle, 1);
    Draw(particles);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
  }

  void AddTextQuads(std::string_view line, float height, float x, float baseline, engine::Color color) {
    glyphs.clear();
    font.Layout(line, height, x, 0, glyphs);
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
    const TextPlacement at = PlaceText(font, c.text, c.pixelSize, c.rect, c.fit);
    const float height = at.height;
    // A soft drop shadow keeps light labels readable over the bright battlefield.
    const float off = std::max(1.0f, height * 0.06f);
    for (int32_t i = 0; i < at.count; ++i) {
      const PlacedLine& l = at.lines[static_cast<size_t>(i)];
      AddTextQuads(at.Line(c.text, i), height, l.x + off * 0.6f, l.baseline - off, {0, 0, 0, 0.55f * c.color.a});
      AddTextQuads(at.Line(c.text, i), height, l.x, l.baseline, c.color);
    }
  }

  // A unit drawn from its own looks in a rectangle of the UI (a card's picture): lit like the
  // battlefield, in depth of its own, over what the UI drew there so far.
  void DrawPicture(const Picture& p, const UiCommand& c, const Frame& frame) {
    const engine::Vec2 screen = frame.screen;
    const DrawList& picture = p.list;
    const CameraView& v = p.view;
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
    DrawSolids(solids, v.view, v.projection * v.view, v.position, frame);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }

  // The UI in its own order, drawn in runs of rectangles and runs of text from one upload each.
  void DrawUi(const Frame& frame) {
    const std::vector<UiCommand>& commands = frame.ui;
    const engine::Vec2 screen = frame.screen;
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
        // A run of its own that names its picture (drawn in its place among the others).
        const size_t index = static_cast<size_t>(&c - commands.data());
        const auto p = std::find_if(frame.pictures.begin(), frame.pictures.end(), [&](const Picture& q) { return q.command == index; });
        if (p != frame.pictures.end()) runs.push_back({RunKind::Picture, static_cast<size_t>(p - frame.pictures.begin()), 1});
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
        const Picture& p = frame.pictures[r.first];
        DrawPicture(p, commands[p.command], frame);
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
};

GlRenderer::GlRenderer() = default;
// Defined here because destroying the pointer to Impl needs the complete type.
GlRenderer::~GlRenderer() = default;

bool GlRenderer::Init(const std::string& fontPath, std::string& error) {
  FontSources fonts;
  if (!fontPath.empty()) fonts.files.push_back({fontPath, 0});
  return Init(fonts, error);
}

bool GlRenderer::Init(const FontSources& fonts, std::string& error) {
  auto impl = std::make_unique<Impl>();
  Impl& r = *impl;
  r.solid = Program(kSolidVs, kSolidFs, error);
  for (int32_t i = 0; i < kGroundPatterns; ++i) {
    Impl::GroundProgram& g = r.grounds[static_cast<size_t>(i)];
    const std::string fs = "#version 300 es\n#define PATTERN " + std::to_string(i) + "\n" + kGroundFs;
    g.program = Program(kGroundVs, fs.c_str(), error);
    if (!g.program) return false;
    g.viewProj = glGetUniformLocation(g.program, "uViewProj");
    g.eye = glGetUniformLocation(g.program, "uEye");
    g.sky = glGetUniformLocation(g.program, "uSky");
    g.accent = glGetUniformLocation(g.program, "uAccent");
  }
  r.road = Program(kRoadVs, kSolidFs, error);
  if (!r.road) return false;
  r.rViewProj = glGetUniformLocation(r.road, "uViewProj");
  r.rEye = glGetUniformLocation(r.road, "uEye");
  r.rSky = glGetUniformLocation(r.road, "uSky");
  r.rColor = glGetUniformLocation(r.road, "uRoadColor");
  r.posedSolid = Program(kPosedVs, kSolidFs, error);
  r.posedHidden = Program(kPosedSeeThroughVs, kSeeThroughFs, error);
  if (!r.posedSolid || !r.posedHidden) return false;
  r.posedLit = r.LitUniformsOf(r.posedSolid);
  r.qViewProj = glGetUniformLocation(r.posedHidden, "uViewProj");
  r.qTint = glGetUniformLocation(r.posedHidden, "uTint");
  glGenBuffers(1, &r.posedVbo);
  r.seeThrough = Program(kSeeThroughVs, kSeeThroughFs, error);
  if (!r.seeThrough) return false;
  r.eViewProj = glGetUniformLocation(r.seeThrough, "uViewProj");
  r.sky = Program(kSkyVs, kSkyFs, error);
  r.shadow = Program(kShadowVs, kShadowFs, error);
  r.ui = Program(kUiVs, (std::string("#version 300 es\n#define ICONS 0\n") + kUiFs).c_str(), error);
  r.icons = Program(kUiVs, (std::string("#version 300 es\n#define ICONS 1\n") + kUiFs).c_str(), error);
  r.text = Program(kTextVs, kTextFs, error);
  if (!r.solid || !r.sky || !r.shadow || !r.ui || !r.icons || !r.text) return false;
  r.solidLit = r.LitUniformsOf(r.solid);
  r.sParticle = glGetUniformLocation(r.solid, "uParticle");
  r.hViewProj = glGetUniformLocation(r.shadow, "uViewProj");
  r.hShade = glGetUniformLocation(r.shadow, "uShade");
  r.kInverseViewProj = glGetUniformLocation(r.sky, "uInverseViewProj");
  r.kEye = glGetUniformLocation(r.sky, "uEye");
  r.kLight = glGetUniformLocation(r.sky, "uLightDir");
  r.kTop = glGetUniformLocation(r.sky, "uSkyTop");
  r.kSky = glGetUniformLocation(r.sky, "uSky");
  r.kFrom = glGetUniformLocation(r.sky, "uSkyFrom");
  r.uScreen = glGetUniformLocation(r.ui, "uScreen");
  r.iScreen = glGetUniformLocation(r.icons, "uScreen");
  r.tScreen = glGetUniformLocation(r.text, "uScreen");
  r.tAtlas = glGetUniformLocation(r.text, "uAtlas");

  glGenBuffers(1, &r.instanceVbo);
  for (size_t i = 0; i < kMeshCount; ++i) {
    r.Upload(r.meshes[i], UnitMesh(static_cast<Mesh>(i)));
    r.Upload(r.farMeshes[i], FarMesh(static_cast<Mesh>(i)));
  }

  // The sky's grid over the screen: fine from bottom to top, where its colour changes.
  std::vector<float> cover;
  constexpr int kSkyColumns = 6, kSkyRows = 24;
  for (int row = 0; row < kSkyRows; ++row)
    for (int col = 0; col < kSkyColumns; ++col) {
      const float x0 = -1 + 2.0f * static_cast<float>(col) / kSkyColumns, x1 = -1 + 2.0f * static_cast<float>(col + 1) / kSkyColumns;
      const float y0 = -1 + 2.0f * static_cast<float>(row) / kSkyRows, y1 = -1 + 2.0f * static_cast<float>(row + 1) / kSkyRows;
      cover.insert(cover.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
    }
  r.skyVertices = static_cast<GLsizei>(cover.size() / 2);
  glGenVertexArrays(1, &r.skyVao);
  glBindVertexArray(r.skyVao);
  glGenBuffers(1, &r.skyVbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.skyVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cover.size() * sizeof(float)), cover.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

  glGenVertexArrays(1, &r.roadVao);
  glBindVertexArray(r.roadVao);
  glGenBuffers(1, &r.roadVbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.roadVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(RoadVertex), nullptr);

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
  if (!fonts.files.empty() && r.font.Load(fonts, fontError)) {
    glGenTextures(1, &r.atlas);
    glBindTexture(GL_TEXTURE_2D, r.atlas);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, r.font.AtlasWidth(), r.font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 r.font.Atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    error = fonts.files.empty() ? "no font found: text is not drawn" : fontError + ": text is not drawn";
  }
  for (const std::string& problem : fonts.problems) error += (error.empty() ? "" : "; ") + problem;
  r.software = SoftwareRenderer(RendererName());
  impl_ = std::move(impl);
  return true;
}

void GlRenderer::SetShadows(ShadowMode mode) {
  if (impl_) impl_->shadowMode = mode;
}

void GlRenderer::SetShadowMapTexels(int texels) {
  if (impl_) impl_->sunTexels = texels;
}

bool GlRenderer::DrewSoftShadows() const { return impl_ && impl_->drewSoft; }

// Takes effect from the next frame. Before a successful Init there is nothing to set and the call
// is lost.
void GlRenderer::DrawBackFaces(bool on) {
  if (impl_) impl_->backFaces = on;
}

void GlRenderer::DrawFarForms(bool on) {
  if (impl_) impl_->farForms = on;
}

void GlRenderer::DrawLeastForms(bool on) {
  if (impl_) impl_->leastForms = on;
}

void GlRenderer::CullSeeThrough(bool on) {
  if (impl_) impl_->cullSeeThrough = on;
}

size_t GlRenderer::SeeThroughDrawn() const { return impl_ ? impl_->seeThroughDrawn : 0; }

// Needs a successful Init and a current context, since it asks the driver for its limit. Asking
// for 8 where 4 is the most gives 4, and zero or less gives 1.
void GlRenderer::SetSamples(int samples) {
  if (!impl_) return;
  GLint most = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  impl_->samples = std::clamp(samples, 1, std::max(most, 1));
  // Target reuses whatever has the right size, so without this the old sample count would stay
  // until the window is resized.
  impl_->FreeTarget();
}

// GL returns null when no context is current, and that becomes an empty string.
std::string GlRenderer::RendererName() {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name ? reinterpret_cast<const char*>(name) : "";
}

// Looks for the usual names of CPU rasterisers anywhere in the string. The match is case
// sensitive, which is why one name is listed in two spellings.
bool GlRenderer::SoftwareRenderer(const std::string& name) {
  for (const char* cpu : {"llvmpipe", "softpipe", "SwiftShader", "swiftshader", "Software"})
    if (name.find(cpu) != std::string::npos) return true;
  return false;
}

void GlRenderer::Render(const Frame& frame, engine::Vec2 framebuffer) {
  if (!impl_) return;
  const engine::Vec2 screen = glm::max(framebuffer, engine::Vec2(1, 1));
  GLint out = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &out);
  const int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);
  const bool multisampled = impl_->samples > 1 && impl_->Target(w, h);
  if (multisampled) glBindFramebuffer(GL_FRAMEBUFFER, impl_->msFbo);
  RenderInto(frame, screen);
  if (multisampled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(out));
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(out));
  }
}

void GlRenderer::RenderInto(const Frame& frame, engine::Vec2 screen) {
  glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
  const engine::Color sky = frame.list.look.skyHorizon;
  glClearColor(sky.r, sky.g, sky.b, 1);
  glClearStencil(0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (frame.world) impl_->DrawWorld(frame);
  else impl_->drewSoft = false;
  impl_->DrawUi(frame);
}

}  // namespace app::render
