# The browser build's targets (tools/web/build.sh configures it with emcmake): the game's core
# (platform, display, game), the keyboard and controllers, and the page's program in web/; with
# BUILD_TESTING, the suites that need neither Qt nor a desktop and the golden replays, run
# under node (tests/web).
# The game reports failures and its end with C++ exceptions, which emscripten catches only when
# asked to, in every object and at the link.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Copies and fills as WebAssembly's own bulk memory instructions (every browser since 2021)
# instead of a call out to JavaScript's copyWithin or a loop: the frame's composing is mostly
# copies of rows.
add_compile_options(-mbulk-memory)
add_link_options(-mbulk-memory)
add_subdirectory(platform)
add_subdirectory(display)
add_subdirectory(game)
add_subdirectory(input)
add_subdirectory(web)
if(BUILD_TESTING)
  enable_testing()
  # What the golden replays need: the replay scripts, the headless system and runner.
  add_subdirectory(replay)
  add_subdirectory(headless)
  add_subdirectory(tests/web)
  add_subdirectory(bench/web)
endif()
