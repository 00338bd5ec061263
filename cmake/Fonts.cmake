# The text fonts, cut to the glyphs the game's strings use (tools/cut_fonts.py, with Debian's
# python3-fonttools): DejaVu Sans Bold for Latin, Greek and Cyrillic, Noto Sans CJK Bold for kana
# and CJK. They are written to <build>/fonts whenever a language file or the script changes.
# Sets BATTLE_FONT_FOLDER and BATTLE_CUT_FONTS (the cut files; empty when they cannot be cut, and
# the game then reads the system's whole fonts).
set(BATTLE_FONT_FOLDER ${CMAKE_BINARY_DIR}/fonts)
set(BATTLE_CUT_FONTS)
set(BATTLE_LATIN_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
set(BATTLE_CJK_FONT /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc)
set(BATTLE_CJK_FACE 2)  # the collection's Simplified Chinese face, whose kana serve Japanese too
# Debian's python3 has Debian's fontTools; a python of one's own on the PATH may not.
find_program(BATTLE_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT BATTLE_FONT_PYTHON)
  find_program(BATTLE_FONT_PYTHON python3)
endif()
set(BATTLE_HAS_FONTTOOLS 1)
if(BATTLE_FONT_PYTHON)
  execute_process(COMMAND ${BATTLE_FONT_PYTHON} -c "import fontTools.subset" RESULT_VARIABLE BATTLE_HAS_FONTTOOLS
                  OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT BATTLE_FONT_PYTHON OR NOT BATTLE_HAS_FONTTOOLS EQUAL 0)
  message(STATUS "Fonts: no python3 with fontTools (python3-fonttools): the game reads the system's whole fonts")
elseif(NOT EXISTS ${BATTLE_LATIN_FONT})
  message(STATUS "Fonts: no ${BATTLE_LATIN_FONT} (fonts-dejavu-core): nothing to cut")
else()
  set(BATTLE_FONT_ARGS ${BATTLE_LATIN_FONT})
  set(BATTLE_CUT_FONTS ${BATTLE_FONT_FOLDER}/DejaVuSans-Bold.ttf)
  if(EXISTS ${BATTLE_CJK_FONT})
    list(APPEND BATTLE_FONT_ARGS ${BATTLE_CJK_FONT}:${BATTLE_CJK_FACE})
    list(APPEND BATTLE_CUT_FONTS ${BATTLE_FONT_FOLDER}/NotoSansCJK-Bold.otf)
  else()
    message(STATUS "Fonts: no ${BATTLE_CJK_FONT} (fonts-noto-cjk): Japanese and Chinese text has no glyphs")
  endif()
  file(GLOB BATTLE_LANGUAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/lang/*.json)
  # The list of language files, rewritten only when it changes: a file taken away cuts again too.
  string(REPLACE ";" "\n" BATTLE_LANGUAGE_LIST "${BATTLE_LANGUAGE_FILES}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fonts-languages.txt CONTENT "${BATTLE_LANGUAGE_LIST}\n")
  add_custom_command(OUTPUT ${BATTLE_CUT_FONTS}
    COMMAND ${BATTLE_FONT_PYTHON} ${CMAKE_SOURCE_DIR}/tools/cut_fonts.py --lang ${CMAKE_SOURCE_DIR}/assets/lang
            --out ${BATTLE_FONT_FOLDER} ${BATTLE_FONT_ARGS}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/cut_fonts.py ${BATTLE_LANGUAGE_FILES} ${CMAKE_BINARY_DIR}/fonts-languages.txt
    COMMENT "Cutting the fonts to the glyphs of the language files")
  add_custom_target(battle_fonts ALL DEPENDS ${BATTLE_CUT_FONTS})
endif()
