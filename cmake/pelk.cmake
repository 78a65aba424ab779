# What every target of ours sets, in one place:
# - PELK_CODE_FOLDERS and PELK_SOURCE_FOLDERS: the one list of our source folders;
# - pelk_warnings: -Wall -Wextra for our own code only (never passed on), and -Werror with
#   PELK_WERROR (our presets and CI; a packager's build with its own compiler and flags
#   is not stopped by a new warning);
# - pelk_sanitizers: with PELK_SANITIZE, AddressSanitizer and UndefinedBehaviorSanitizer for
#   compiling and linking, passed on to everything that links a library of ours;
# - pelk_library(NAME SOURCES...): a static library with the source root as its include root;
# - pelk_program(NAME SOURCES...): a program; in a sanitizer build it carries the sanitizer
#   options and the leak suppressions for system libraries (tools/lsan.supp), so that nothing
#   needs setting in the environment.

# The folders of our own C++ code, one role and one target each: the program, its libraries and
# the programs beside them. The lints read this list: clang-tidy checks their files and their
# headers (lint.clang-tidy, lint.clang-tidy-windows), and layers.one-folder-one-target holds each
# to one target and every library to a folder of the list.
set(PELK_CODE_FOLDERS app desktop display game headless input launcher platform present process
  record replay tools web)
# Every folder of C++ code: the above and the benchmarks and tests; `format` holds them to
# .clang-format, lint.long-literals to literals of the same size on every system.
set(PELK_SOURCE_FOLDERS ${PELK_CODE_FOLDERS} bench tests)

add_library(pelk_warnings INTERFACE)
target_compile_options(pelk_warnings INTERFACE -Wall -Wextra $<$<BOOL:${PELK_WERROR}>:-Werror>)

add_library(pelk_sanitizers INTERFACE)
if(PELK_SANITIZE)
  target_compile_options(pelk_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pelk_sanitizers INTERFACE -fsanitize=address,undefined)
  file(READ ${PROJECT_SOURCE_DIR}/tools/lsan.supp PELK_LSAN_SUPPRESSIONS)
  configure_file(${PROJECT_SOURCE_DIR}/tools/sanitizer_defaults.cpp.in sanitizer_defaults.cpp
    @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tools/lsan.supp)
  add_library(pelk_sanitizer_defaults OBJECT ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp)
  target_link_libraries(pelk_sanitizer_defaults PRIVATE pelk_sanitizers)
endif()

function(pelk_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC pelk_sanitizers PRIVATE pelk_warnings)
endfunction()

function(pelk_program name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE pelk_sanitizers pelk_warnings)
  if(PELK_SANITIZE)
    target_link_libraries(${name} PRIVATE pelk_sanitizer_defaults)
  endif()
  # On Windows every program but pelk (whose own resource has its manifest) runs in pelk's code
  # page, UTF-8 (packaging/windows/codepage.manifest).
  if(WIN32 AND NOT name STREQUAL "pelk")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/codepage.rc.in
      ${PROJECT_BINARY_DIR}/codepage.rc @ONLY)
    target_sources(${name} PRIVATE ${PROJECT_BINARY_DIR}/codepage.rc)
    set_source_files_properties(${PROJECT_BINARY_DIR}/codepage.rc PROPERTIES OBJECT_DEPENDS
      ${PROJECT_SOURCE_DIR}/packaging/windows/codepage.manifest)
  endif()
endfunction()
