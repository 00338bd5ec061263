#pragma once
// The renderer's GLSL ES 3.00 programs (OpenGL ES 3 natively, WebGL2 in the browser), as source
// text compiled into the program: nothing to load at run time on either build.
//
// The world's vertex shaders read one instance a draw: a model matrix in four columns at
// locations 2 to 5 and a colour at 6; meshes give the position (0) and the normal (1).
//
// The solids', the ground's and the road's programs have a variant that shades the sun's shadows
// from its depth map: the same text compiled with "#define SUN_SHADOWS" (WithSunShadows puts it
// after the "#version" line; the ground's fragment shader takes it with its PATTERN).
#include <string>

namespace app::render::shaders {

/// `source` with "#define SUN_SHADOWS" after its first line (its "#version").
std::string WithSunShadows(const char* source);

extern const char* const kSolidVs;   ///< lit solids and particles
extern const char* const kSolidFs;   ///< the colour each vertex was given, as it is (the road too)
/// Hidden enemies drawn through what hides them, flat.
extern const char* const kSeeThroughVs;
extern const char* const kSeeThroughFs;
/// Units drawn whole (PosedList.h), lit with kSolidFs, and hidden ones see-through with kSeeThroughFs.
extern const char* const kPosedVs;
extern const char* const kPosedSeeThroughVs;
extern const char* const kPosedCasterVs;
extern const char* const kGroundVs;  ///< the ground: its pattern and haze at the horizon
/// The ground's fragment shader, after a "#version" line and "#define PATTERN n" (GroundLook's
/// pattern numbers): one program a pattern, so no pixel pays for another pattern's branches.
extern const char* const kGroundFs;
extern const char* const kRoadVs;    ///< the road over the ground
extern const char* const kSkyVs;     ///< the sky's gradient behind everything
extern const char* const kSkyFs;
extern const char* const kShadowVs;  ///< blob shadows
extern const char* const kShadowFs;
/// Solids into the sun's depth map: their positions only (any kind of batch that casts shadows
/// has a vertex shader like it, and shares the fragment shader, which writes no colour).
extern const char* const kCasterVs;
extern const char* const kCasterFs;
extern const char* const kUiVs;      ///< UI rectangles and icons
/// After a "#version" line and "#define ICONS 0" (plain rounded rectangles) or "1" (icons too).
extern const char* const kUiFs;
extern const char* const kTextVs;
extern const char* const kTextFs;

}  // namespace app::render::shaders
