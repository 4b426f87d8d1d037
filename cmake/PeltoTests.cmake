# Flags of the test programs' own sources, and of the program that owns their shared precompiled header.
set(PELTO_TEST_COMPILE_OPTIONS -O0)

# One test program per area: every `*_test.cpp` below DIR links into NAME, which CTest runs once.
function(pelto_area_tests NAME DIR)
  if(NOT PELTO_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${NAME} ${sources})
  target_link_libraries(${NAME} PRIVATE pelto_testing ${ARGN})
  # Test code runs briefly and is rebuilt often: compiled unoptimised it builds in half the time,
  # while the code under test keeps the optimisation it ships with.
  target_compile_options(${NAME} PRIVATE ${PELTO_TEST_COMPILE_OPTIONS})
  # A precompiled header is valid only with the flags and definitions it was made with, and Qt's test
  # library defines the build folder per folder: programs of the App folder share one, the others
  # make their own.
  if("pelto_app" IN_LIST ARGN AND CMAKE_CURRENT_SOURCE_DIR STREQUAL "${CMAKE_SOURCE_DIR}/app")
    target_precompile_headers(${NAME} REUSE_FROM pelto_test_headers)
  else()
    target_precompile_headers(${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/testing/precompiled_tests.h)
  endif()
  add_test(NAME ${NAME} COMMAND ${NAME} --gtest_brief=1)
  set_tests_properties(${NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELTO_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 900)
endfunction()
