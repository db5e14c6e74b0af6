# Tests of the Windows build under Wine (label `wine`), run from the Linux test tree against the
# installed Windows folder of the `windows` preset (QUILLARA_WINDOWS_DIR).
#
# The ctest fixture `wineprefix` makes a fresh Wine prefix (${QUILLARA_WINEPREFIX}) with
# scripts/wine-prefix.sh; each test case runs in a copy of it of its own (scripts/wine-test-case.sh),
# named in the environment as QUILLARA_WINEPREFIX (tools/tests/winesession.h reads it). A wine test
# program gets QUILLARA_WINE, QUILLARA_WINESERVER, QUILLARA_WINEPREFIX_TEMPLATE (the fixture's
# prefix) and QUILLARA_WINDOWS_DIR as compile definitions (quillara_wine_test below) and skips
# itself when the Windows folder has not been built.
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
    ENVIRONMENT "QUILLARA_WINE=${QUILLARA_WINE}" RESOURCE_LOCK wine TIMEOUT 300 COST 200)
endif()

# quillara_wine_test(<name> [XVFB] SOURCES <files...> [LIBS <targets...>] [FIXTURES <fixture...>]):
# a `wine` test program whose GoogleTest cases ctest lists one by one (<name>.<Suite>.<Case>). Each
# case runs in a Wine prefix of its own (a copy of the fixture's) with a Wine server of its own, so
# that ctest runs the cases side by side. The cases of a program must not depend on each other.
# XVFB: each case runs inside an X server of its own, as do the Wine programs it starts.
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
    QUILLARA_WINEPREFIX_TEMPLATE="${QUILLARA_WINEPREFIX}" QUILLARA_WINDOWS_DIR="${QUILLARA_WINDOWS_DIR}")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set(_launcher ${CMAKE_SOURCE_DIR}/scripts/wine-test-case.sh)
  if(W_XVFB)
    list(APPEND _launcher --xvfb)
  endif()
  # The launcher also runs the listing of the cases, which it passes through as it is.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${_launcher} ${QUILLARA_WINEPREFIX})
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    TEST_LIST ${name}_cases
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # The cases' properties are set by a script that ctest reads after the list of cases: the list
  # gtest_discover_tests passes properties through would split the fixtures' list.
  set(_properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${_properties} "if(${name}_cases)
  set_tests_properties(\${${name}_cases} PROPERTIES LABELS wine
    FIXTURES_REQUIRED [==[wineprefix;${W_FIXTURES}]==] TIMEOUT 900 COST 10
    ENVIRONMENT [==[QUILLARA_WINE=${QUILLARA_WINE}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_properties})
endfunction()
