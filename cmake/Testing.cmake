# quillara_add_test(<name> LABEL <unit|model|desktop|wine> SOURCES <files...> [LIBS <targets...>]
#                   [QT | QT_MAIN <core|widgets>] [ENV <VAR=value...>] [FIXTURES <fixture...>])
# Adds a GoogleTest program whose tests ctest lists one by one, each carrying the label.
# QT: the program has its own main() (Qt Test or a QCoreApplication around GoogleTest).
# QT_MAIN: main() is tools/testing/qttestmain.cpp: GoogleTest inside a QCoreApplication (core) or
#   a QApplication on the offscreen platform (widgets).
# FIXTURES: ctest fixtures every test needs (e.g. `testmodel`, which writes ${QUILLARA_TEST_MODEL}).
include(CTest)
if(QUILLARA_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Mesa compiles ggml's Vulkan shaders on the first run on its software device (tens of seconds);
# the Vulkan tests keep its shader cache with the build caches, outside the clone.
if(DEFINED ENV{QUILLARA_CACHE})
  set(QUILLARA_MESA_SHADER_CACHE $ENV{QUILLARA_CACHE}/mesa-shader-cache)
else()
  set(QUILLARA_MESA_SHADER_CACHE $ENV{HOME}/.cache/quillara/mesa-shader-cache)
endif()

function(quillara_add_test name)
  if(NOT QUILLARA_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "QT" "LABEL;QT_MAIN" "SOURCES;LIBS;ENV;FIXTURES" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "quillara_add_test(${name}): LABEL is required")
  endif()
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
  elseif(NOT T_QT)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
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
