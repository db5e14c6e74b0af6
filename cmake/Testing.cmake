# The test labels (`ctest -L <label>`, `scripts/test.sh -L <label>`); every test carries one:
#   unit     fast tests of one part, no model file, no display
#   model    tests that run llama.cpp on the generated test model (fixture `testmodel`)
#   soak     the reliability runs: the model download under injected faults, the support service
#            under a slow-client flood
#   desktop  the real program and agent on an Xvfb display of their own (run one at a time)
#   wayland  the Wayland backend on a compositor of its own
#   wine     the Windows build under Wine (needs build/windows/Quillara; scripts/test.sh builds it)
#   package  the `package` preset's build: the Debian package and its Vulkan module
set(QUILLARA_TEST_LABELS unit model soak desktop wayland wine package)

# quillara_check_label(<test> <label>): stops the configure on a label missing from the list above.
function(quillara_check_label test label)
  if(NOT label IN_LIST QUILLARA_TEST_LABELS)
    message(FATAL_ERROR "${test}: label `${label}` is none of ${QUILLARA_TEST_LABELS} (cmake/Testing.cmake)")
  endif()
endfunction()

# quillara_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>]
#                   [QT_MAIN <core|widgets> [QT_THEME] [QT_LOG]] [ENV <VAR=value...>]
#                   [FIXTURES <fixture...>] [COST <seconds>])
# Adds a GoogleTest program whose tests ctest lists one by one, each carrying the label (one of
# QUILLARA_TEST_LABELS). Its main() is GoogleTest's own, or with QT_MAIN the one test main of Qt
# programs, tools/testing/qttestmain.cpp: GoogleTest inside a QCoreApplication (core) or a
# QApplication on the offscreen platform (widgets); QT_THEME gives the QApplication the program's
# look, QT_LOG keeps Qt's messages for the tests (tools/testing/testlog.h). COST: about how many
# seconds each case takes, for a long one: ctest -j starts the costliest tests first, and a fresh
# clone has no timings of its own yet (see quillara_test_cost).
# FIXTURES: ctest fixtures every test needs (e.g. `testmodel`, which writes ${QUILLARA_TEST_MODEL}).
include(CTest)
if(QUILLARA_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Mesa compiles ggml's Vulkan shaders on the first run on its software device (tens of seconds);
# the Vulkan tests keep its shader cache with the build caches, outside the clone.
include(CachedBuild)
set(QUILLARA_MESA_SHADER_CACHE ${QUILLARA_CACHE_DIR}/mesa-shader-cache)

function(quillara_add_test name)
  if(NOT QUILLARA_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "QT_THEME;QT_LOG" "LABEL;QT_MAIN;COST" "SOURCES;LIBS;ENV;FIXTURES" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quillara_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT T_LABEL)
    message(FATAL_ERROR "quillara_add_test(${name}): LABEL is required")
  endif()
  quillara_check_label(${name} ${T_LABEL})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock quillara_warnings)
  if(T_QT_MAIN STREQUAL "widgets")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/testing/qttestmain.cpp)
    target_compile_definitions(${name} PRIVATE QUILLARA_TEST_WIDGETS)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  elseif(T_QT_MAIN STREQUAL "core")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/testing/qttestmain.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Core)
  elseif(T_QT_MAIN)
    message(FATAL_ERROR "quillara_add_test(${name}): QT_MAIN is core or widgets, not ${T_QT_MAIN}")
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(T_QT_MAIN)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  endif()
  if(T_QT_THEME)
    if(NOT T_QT_MAIN STREQUAL "widgets")
      message(FATAL_ERROR "quillara_add_test(${name}): QT_THEME needs QT_MAIN widgets")
    endif()
    target_compile_definitions(${name} PRIVATE QUILLARA_TEST_THEME)
    target_link_libraries(${name} PRIVATE quillara_ui)
  endif()
  if(T_QT_LOG)
    if(NOT T_QT_MAIN)
      message(FATAL_ERROR "quillara_add_test(${name}): QT_LOG needs QT_MAIN")
    endif()
    target_compile_definitions(${name} PRIVATE QUILLARA_TEST_CAPTURE_LOG)
  endif()
  target_compile_definitions(${name} PRIVATE QUILLARA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUILLARA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # An empty property value would take the next property's name as its own, so each property is
  # named only when it has a value.
  set(props LABELS ${T_LABEL})
  # One variable at most: test discovery reads every value of a list after the first as a property
  # name, losing the properties that follow (fixtures among them).
  list(LENGTH T_ENV _env_count)
  if(_env_count GREATER 1)
    message(FATAL_ERROR "quillara_add_test(${name}): one ENV variable at most")
  endif()
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_COST)
    list(APPEND props COST ${T_COST})
  endif()
  # Desktop tests drive real windows with timed user input (double-click times, typing pauses);
  # they run alone so that a loaded machine cannot stretch those timings.
  if(T_LABEL STREQUAL "desktop" OR T_LABEL STREQUAL "wayland")
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ${props})
endfunction()

# quillara_test_cost(<seconds> <tests...>): marks tests added with add_test as taking about that
# long, so that ctest -j starts them first where it has no timings of earlier runs (a fresh clone):
# a long test started last holds up the whole run by its own length.
function(quillara_test_cost seconds)
  set_tests_properties(${ARGN} PROPERTIES COST ${seconds})
endfunction()
