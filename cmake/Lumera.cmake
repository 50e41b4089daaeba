# Helpers shared by every target: a static library per folder whose sources are
# found by glob, and one GoogleTest executable per module registered with ctest.

function(lumera_library name dir)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  add_library(${name} STATIC ${sources})
  if(NOT sources)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  # Includes name their folder below one root: "model/Sheet.h" for the
  # application's libraries, "formatkit/NumberText.h" for the shared ones.
  if(NOT ARG_INCLUDE_ROOT)
    set(ARG_INCLUDE_ROOT ${dir})
  endif()
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(lumera_test name dir)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(env "LC_ALL=C.UTF-8")
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(LUMERA_SANITIZE AND NOT LUMERA_SANITIZE STREQUAL "thread")
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp")
  elseif(LUMERA_SANITIZE STREQUAL "thread")
    # glibc's time zone set-up locks with a lock of its own that the race detector does not see.
    list(APPEND env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
