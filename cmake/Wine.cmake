# Tests of the Windows build under Wine (label `wine`), run from the Linux test tree against the
# installed Windows folder of the `windows` preset (QUILLARA_WINDOWS_DIR).
#
# The ctest fixture `wineprefix` makes a fresh Wine prefix (${QUILLARA_WINEPREFIX}) with
# scripts/wine-prefix.sh. A wine test program gets QUILLARA_WINE, QUILLARA_WINESERVER,
# QUILLARA_WINEPREFIX and QUILLARA_WINDOWS_DIR as compile definitions (quillara_wine_test below)
# and skips itself when the Windows folder has not been built.
# (A Windows build itself has no wine tests: quillara_wine_test does nothing there.)
if(NOT WIN32)
  find_program(QUILLARA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT QUILLARA_WINE)
    find_program(QUILLARA_WINE NAMES wine64 wine)
  endif()
endif()
set(QUILLARA_WINDOWS_DIR ${CMAKE_SOURCE_DIR}/build/windows/Quillara CACHE PATH
  "installed Windows folder that the wine tests run (cmake --install of the windows preset)")
set(QUILLARA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE INTERNAL "Wine prefix of the wine tests")

if(NOT WIN32 AND QUILLARA_TESTS AND QUILLARA_WINE)
  get_filename_component(_wine_dir ${QUILLARA_WINE} DIRECTORY)
  set(QUILLARA_WINESERVER ${_wine_dir}/wineserver)
  add_test(NAME wineprefix COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh ${QUILLARA_WINEPREFIX})
  set_tests_properties(wineprefix PROPERTIES FIXTURES_SETUP wineprefix LABELS wine
    ENVIRONMENT "QUILLARA_WINE=${QUILLARA_WINE}" RESOURCE_LOCK wine TIMEOUT 300)
endif()

# quillara_wine_test(<name> [XVFB] SOURCES <files...> [LIBS <targets...>] [FIXTURES <fixture...>]):
# a `wine` test program, run as one ctest test holding the `wine` resource lock (one Wine session at
# a time).
function(quillara_wine_test name)
  if(WIN32 OR NOT QUILLARA_TESTS OR NOT QUILLARA_WINE)
    return()
  endif()
  cmake_parse_arguments(W "XVFB" "" "SOURCES;LIBS;FIXTURES" ${ARGN})
  add_executable(${name} ${W_SOURCES})
  target_link_libraries(${name} PRIVATE ${W_LIBS} GTest::gtest GTest::gtest_main quillara_warnings)
  target_compile_definitions(${name} PRIVATE
    QUILLARA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUILLARA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QUILLARA_WINE="${QUILLARA_WINE}" QUILLARA_WINESERVER="${QUILLARA_WINESERVER}"
    QUILLARA_WINEPREFIX="${QUILLARA_WINEPREFIX}" QUILLARA_WINDOWS_DIR="${QUILLARA_WINDOWS_DIR}")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # One ctest test per program (its GoogleTest cases run in order inside it), so that the
  # fixtures and the lock apply as they are.
  # XVFB: the program runs inside its own X server, as do the Wine programs it starts.
  if(W_XVFB)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS wine FIXTURES_REQUIRED "wineprefix;${W_FIXTURES}"
    RESOURCE_LOCK wine TIMEOUT 900 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
