# The libraries every build has, the browser's too: the script language's
# tables (the command rows with their lint rules, the maps, the
# transitions: the engine runs by them and kvo lint checks by them), the
# engine (every subsystem, no platform code, no SDL) and the platform code
# both backends share (surfaces, decoding, glyphs, files, encoding). The
# browser has no x86 kernels.
file(GLOB language_sources CONFIGURE_DEPENDS src/language/*.cpp)
add_library(velmora_language STATIC ${language_sources})
target_include_directories(velmora_language PUBLIC src)
target_compile_options(velmora_language PRIVATE ${project_warnings})

file(GLOB engine_sources CONFIGURE_DEPENDS
  src/core/*.cpp src/script/*.cpp src/graphics/*.cpp src/text/*.cpp src/audio/*.cpp
  src/display/*.cpp src/persist/*.cpp src/screens/*.cpp src/commands/*.cpp src/shell/*.cpp)
if(EMSCRIPTEN)
  list(FILTER engine_sources EXCLUDE REGEX ".*/blend_avx(2|512)\\.cpp$")
endif()
add_library(velmora_engine STATIC ${engine_sources})
target_include_directories(velmora_engine PUBLIC src)
target_link_libraries(velmora_engine PUBLIC velmora_language)
target_compile_options(velmora_engine PRIVATE ${project_warnings})

file(GLOB platform_common_sources CONFIGURE_DEPENDS src/platform/common/*.cpp)
add_library(velmora_platform_common STATIC ${platform_common_sources})
target_include_directories(velmora_platform_common PUBLIC src)
target_compile_options(velmora_platform_common PRIVATE ${project_warnings})
