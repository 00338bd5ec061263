#pragma once
// The one place the renderer takes OpenGL ES 3 / WebGL2 from.
#include <GLES3/gl3.h>
