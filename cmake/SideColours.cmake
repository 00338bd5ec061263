# The colours the content paints each side's models in come from tools/make_battle.py, which
# writes them to assets/sides.json beside the models. The draw list recolours exactly those
# colours for the colour-blind palette, so it takes them from that file, as a generated header:
# one place for the values, and the renderer stays a pure function with no file to read at run
# time (the browser build included).
set(BATTLE_SIDES_FILE ${CMAKE_SOURCE_DIR}/assets/sides.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BATTLE_SIDES_FILE})
file(READ ${BATTLE_SIDES_FILE} BATTLE_SIDES_JSON)
foreach(side troop troopDark enemy enemyDark)
  string(JSON type ERROR_VARIABLE error TYPE "${BATTLE_SIDES_JSON}" ${side})
  if(error OR NOT type STREQUAL "ARRAY")
    message(FATAL_ERROR "${BATTLE_SIDES_FILE}: \"${side}\" must be a list of four numbers (run tools/make_battle.py)")
  endif()
  string(JSON count LENGTH "${BATTLE_SIDES_JSON}" ${side})
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "${BATTLE_SIDES_FILE}: \"${side}\" must be a list of four numbers, it has ${count}")
  endif()
  set(values "")
  foreach(i RANGE 3)
    string(JSON type TYPE "${BATTLE_SIDES_JSON}" ${side} ${i})
    if(NOT type STREQUAL "NUMBER")
      message(FATAL_ERROR "${BATTLE_SIDES_FILE}: \"${side}\"[${i}] must be a number")
    endif()
    string(JSON v GET "${BATTLE_SIDES_JSON}" ${side} ${i})
    if(v MATCHES "^-?[0-9]+$")
      string(APPEND v ".0")  # a float literal needs its point or its exponent
    endif()
    list(APPEND values "${v}f")
  endforeach()
  list(JOIN values ", " values)
  set(BATTLE_SIDE_${side} "${values}")
endforeach()
set(BATTLE_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/app/render/ContentSides.h.in ${BATTLE_GENERATED_INCLUDE}/app/render/ContentSides.h @ONLY)
