#pragma once
// An OpenGL ES 3 context with no display at all (EGL's surfaceless platform) and a framebuffer
// object to draw into: the shot's picture and the renderer's benchmark both draw this way.
#include <EGL/egl.h>

#include <string>

#include "app/render/Gl.h"

namespace app {

class HeadlessGl {
 public:
  HeadlessGl() = default;
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;
  ~HeadlessGl();
  /// False, with the reason in `error`, when no context could be made current.
  bool Open(std::string& error);

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

/// Colour with depth and stencil, bound for drawing and reading once made.
class Framebuffer {
 public:
  Framebuffer(int width, int height);
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;
  ~Framebuffer();
  bool Complete() const { return complete_; }

 private:
  GLuint fbo_ = 0;
  GLuint rb_[2] = {0, 0};
  bool complete_ = false;
};

}  // namespace app
