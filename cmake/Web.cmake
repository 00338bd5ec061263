# The phone build: the game, the renderer and a browser front end, emitted as JavaScript and
# WebAssembly next to web/index.html. Assets and the font are packaged with --preload-file.
add_executable(battle_web src/app/web/Main.cpp src/app/Session.cpp src/app/StoreNotice.cpp src/app/Replay.cpp src/app/WarmUp.cpp src/app/CrowdField.cpp
  src/app/Scenario.cpp src/app/InputSteps.cpp src/app/render/DrawList.cpp src/app/render/MeshList.cpp src/app/render/PosedList.cpp
  src/app/render/UiList.cpp src/app/render/FeelList.cpp src/app/render/TeachList.cpp src/app/render/FrameList.cpp src/app/render/Translate.cpp
  src/app/render/GlRenderer.cpp src/app/render/Shaders.cpp src/app/render/Font.cpp
  src/platform/openal/OpenAlOutput.cpp)
target_sources(battle_web PRIVATE src/app/render/TextFit.cpp)
target_sources(battle_web PRIVATE src/app/render/ShadowList.cpp)  # the sun's shadows as plain data
target_sources(battle_web PRIVATE src/app/render/CullList.cpp)  # which hidden enemies can show through
target_include_directories(battle_web PRIVATE src ${BATTLE_GENERATED_INCLUDE})
target_link_libraries(battle_web PRIVATE battle_game battle_warnings)
# The fonts cut to the glyphs of the language files (cmake/Fonts.cmake), or DejaVu whole when
# they cannot be cut; the game finds them in /fonts.
set(BATTLE_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
set(BATTLE_WEB_FONT_FILES "SHELL:--preload-file ${BATTLE_WEB_FONT}@/fonts/DejaVuSans-Bold.ttf")
if(BATTLE_CUT_FONTS)
  set(BATTLE_WEB_FONT_FILES)
  foreach(font ${BATTLE_CUT_FONTS})
    get_filename_component(name ${font} NAME)
    list(APPEND BATTLE_WEB_FONT_FILES "SHELL:--preload-file ${font}@/fonts/${name}")
  endforeach()
  add_dependencies(battle_web battle_fonts)
endif()
target_link_options(battle_web PRIVATE
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -lopenal
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_battle_state,_battle_set_paused,_battle_replay,_battle_store_write
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  ${BATTLE_WEB_FONT_FILES})
set_target_properties(battle_web PROPERTIES SUFFIX ".js" OUTPUT_NAME "battle")
# The installable app: its home-screen icons (drawn by our own tool), the manifest, and the
# offline worker, whose version is a hash of every file it caches, so each build that changes
# anything replaces the whole offline copy at once.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(BATTLE_WEB_ICONS ${CMAKE_CURRENT_BINARY_DIR}/icon-192.png ${CMAKE_CURRENT_BINARY_DIR}/icon-512.png)
add_custom_command(OUTPUT ${BATTLE_WEB_ICONS}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_icons.py ${CMAKE_CURRENT_BINARY_DIR} 192 512
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icons.py
  COMMENT "Drawing the app icons")
add_custom_target(battle_web_icons DEPENDS ${BATTLE_WEB_ICONS})
add_dependencies(battle_web battle_web_icons)
add_custom_command(TARGET battle_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html $<TARGET_FILE_DIR:battle_web>/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest $<TARGET_FILE_DIR:battle_web>/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -DFOLDER=$<TARGET_FILE_DIR:battle_web> -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js
    -P ${CMAKE_SOURCE_DIR}/cmake/WebVersion.cmake)
# The packaged assets are read at link time: relink when any of them changes.
file(GLOB_RECURSE BATTLE_WEB_ASSETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET battle_web APPEND PROPERTY LINK_DEPENDS ${BATTLE_WEB_ASSETS} ${BATTLE_CUT_FONTS} ${CMAKE_SOURCE_DIR}/web/index.html
  ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_SOURCE_DIR}/web/sw.js)

# The command line as WebAssembly under node, reading and writing the real files: the test
# command replays a native recording through it, so both builds must give the same battle.
file(GLOB BATTLE_NODE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
add_executable(battle_node ${BATTLE_NODE_SOURCES})
target_include_directories(battle_node PRIVATE src)
target_link_libraries(battle_node PRIVATE battle_game battle_warnings CLI11::CLI11)
target_compile_definitions(battle_node PRIVATE BATTLE_DEFAULT_ASSETS="${CMAKE_SOURCE_DIR}/assets")
target_link_options(battle_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(battle_node PROPERTIES SUFFIX ".js")

# The battle frame timer under node (bench/FrameTimer.cpp), beside the native one of the benchmark
# build: scripts/bench-web.sh runs both. It reads the assets where they lie (NODERAWFS).
add_executable(battle_frame_timer bench/FrameTimer.cpp src/app/WarmUp.cpp src/app/CrowdField.cpp)
target_include_directories(battle_frame_timer PRIVATE src bench)
target_compile_definitions(battle_frame_timer PRIVATE BATTLE_DEFAULT_ASSETS="${CMAKE_SOURCE_DIR}/assets")
target_link_libraries(battle_frame_timer PRIVATE battle_game battle_warnings)
target_link_options(battle_frame_timer PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1)
set_target_properties(battle_frame_timer PROPERTIES SUFFIX ".js")
