# The browser build takes the host's header-only libraries (JSON, GLM, stb) from a folder that
# holds only them, so the host's C library headers never mix with the browser's.
set(BATTLE_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${BATTLE_HOST_INCLUDE})
foreach(dir nlohmann glm stb CLI)
  if(NOT EXISTS ${BATTLE_HOST_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${BATTLE_HOST_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${BATTLE_HOST_INCLUDE})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${BATTLE_HOST_INCLUDE})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${BATTLE_HOST_INCLUDE})
# WebAssembly SIMD (every current phone browser runs it): the closest-target scan takes its
# four-lane path. OFF builds the scalar form, to compare.
option(BATTLE_WEB_SIMD "Build the browser version with WebAssembly SIMD" ON)
if(BATTLE_WEB_SIMD)
  add_compile_options(-msimd128)
endif()
# Scene and file errors are exceptions; without this a throw aborts in the browser. WebAssembly's
# own exceptions: the JavaScript form routes every call that may unwind through a JavaScript
# wrapper, which cost about a tenth of the battle frame. Bulk memory makes copies and fills single
# instructions; non-trapping conversions drop the range checks around float-to-integer casts (a value
# in range converts as before; one out of range is undefined in C++ either way); link-time optimisation inlines across files.
# Every current phone browser runs all four; the replay check in the test command proves the
# battle is still the native one, step for step.
add_compile_options(-fwasm-exceptions -mbulk-memory -mnontrapping-fptoint -flto)
add_link_options(-fwasm-exceptions -flto)
set(BATTLE_TESTS OFF CACHE BOOL "" FORCE)
