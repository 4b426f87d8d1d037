# The native bridge's own sources and its tests, for the sanitizer builds: the runner's replies cross
# threads and hand over C buffers, which AddressSanitizer and ThreadSanitizer check where the normal
# build cannot. The same test file runs in the normal build as part of shared_platform_tests.
if(NOT PELTO_BUILD_TESTS)
  return()
endif()
find_package(simdjson REQUIRED)
set(bridge ${CMAKE_SOURCE_DIR}/app/src/shared/platform)
set(core ${CMAKE_SOURCE_DIR}/app/src/shared/core)
add_executable(native_bridge_tests ${bridge}/app_native_test.cpp ${bridge}/app_native.cpp ${bridge}/native_arena.cpp
  ${bridge}/native_window.cpp ${core}/json.cpp ${core}/app_log.cpp)
target_include_directories(native_bridge_tests PRIVATE ${CMAKE_SOURCE_DIR}/app/src)
target_link_libraries(native_bridge_tests PRIVATE pelto_testing QCoro6::Core simdjson::simdjson ${CMAKE_DL_LIBS})
# The tests export stand-ins for the runner's entry points, which the bridge finds in the program.
set_target_properties(native_bridge_tests PROPERTIES ENABLE_EXPORTS ON)
add_test(NAME native_bridge_tests COMMAND native_bridge_tests --gtest_brief=1)
set_tests_properties(native_bridge_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
