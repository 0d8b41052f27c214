# The browser build (emcmake cmake): the engine on the browser backend, as a
# static page in ${CMAKE_BINARY_DIR}/page: index.html, velmora.js and
# velmora.wasm, the font with its licence; kvo package --web puts a game
# beside them. ${CMAKE_BINARY_DIR}/site is that page with the game
# VELMORA_WEB_GAME (a game folder, such as the demo of a desktop build) in
# game/ with the list of its files. The libraries are emscripten builds of Debian's
# SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, FreeType and zlib, made by
# scripts/build-web-libs into the folder VELMORA_WEB_LIBS.
set(VELMORA_WEB_LIBS "" CACHE PATH "The folder scripts/build-web-libs installed the libraries in")
set(VELMORA_WEB_GAME "" CACHE PATH "The game folder the page plays (none: the page alone, for kvo package --web)")
set(VELMORA_WEB_FONT /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf CACHE FILEPATH "The font the page draws with")
set(VELMORA_WEB_FONT_LICENCE /usr/share/doc/fonts-ipafont-gothic/copyright CACHE FILEPATH "The font's licence")
if(NOT EXISTS ${VELMORA_WEB_LIBS}/lib/libSDL2.a)
  message(FATAL_ERROR "VELMORA_WEB_LIBS (${VELMORA_WEB_LIBS}) holds no libraries: run scripts/build-web-libs")
endif()

include_directories(BEFORE ${VELMORA_WEB_LIBS}/include ${VELMORA_WEB_LIBS}/include/SDL2
  ${VELMORA_WEB_LIBS}/include/freetype2)
add_compile_options(-O2)

include(cmake/libraries.cmake)
# The shared platform code draws with the font the page ships.
target_compile_definitions(velmora_platform_common PRIVATE VELMORA_FONT_FILE="/velmora/ipag.ttf")

# The browser backend: its own window, loop, system and audio, and the
# desktop backend's SDL2 event translation, message boxes and controllers.
file(GLOB web_sources CONFIGURE_DEPENDS src/platform/web/*.cpp)
add_library(velmora_web STATIC ${web_sources} src/platform/desktop/events.cpp src/platform/desktop/message_box.cpp
  src/platform/desktop/controller.cpp src/platform/desktop/icon.cpp src/platform/desktop/clock.cpp
  src/platform/desktop/sound_channel.cpp src/platform/desktop/window_picture.cpp)
target_compile_options(velmora_web PRIVATE ${project_warnings})
target_link_libraries(velmora_web PUBLIC velmora_platform_common)

set(web_page ${CMAKE_BINARY_DIR}/page)
set(web_index ${PROJECT_SOURCE_DIR}/src/platform/web/page/index.html)
set(web_pre ${PROJECT_SOURCE_DIR}/src/platform/web/page/pre.js)
add_executable(velmora src/main/velmora_web.cpp)
target_compile_options(velmora PRIVATE ${project_warnings})
target_link_libraries(velmora PRIVATE velmora_engine velmora_web
  ${VELMORA_WEB_LIBS}/lib/libSDL2_mixer.a ${VELMORA_WEB_LIBS}/lib/libSDL2_image.a
  ${VELMORA_WEB_LIBS}/lib/libSDL2_ttf.a ${VELMORA_WEB_LIBS}/lib/libfreetype.a
  ${VELMORA_WEB_LIBS}/lib/libSDL2.a ${VELMORA_WEB_LIBS}/lib/libz.a)
# Asyncify lets the game's waits hand the page back to the browser; the
# memory grows with the game's pictures.
target_link_options(velmora PRIVATE -O2 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1 -lidbfs.js -sENVIRONMENT=web
  "-sEXPORTED_RUNTIME_METHODS=[callMain,FS,ENV,addRunDependency,removeRunDependency,UTF8ToString]"
  # SDL's audio for the browser calls these from its inline scripts.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/src/platform/web/page/library-functions.json
  --pre-js ${web_pre})
set_target_properties(velmora PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${web_page} LINK_DEPENDS ${web_pre})

# The page's font, its licence and the game.
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy ${web_index} ${web_page}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_WEB_FONT} ${web_page}/ipag.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_WEB_FONT_LICENCE} ${web_page}/ipag-LICENSE.txt
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/web-game ${web_page} ${CMAKE_BINARY_DIR}/site ${VELMORA_WEB_GAME}
  DEPENDS velmora
  COMMENT "Putting the page together in ${web_page}"
  VERBATIM)
