# The shell executable: process entry, start routine and builder, over the framework, its
# WebKitGTK backend, the application context, and (when present) the plug-ins' command bodies and
# the native commands.
add_library(palvento_start STATIC ${CMAKE_CURRENT_LIST_DIR}/shell/start.cpp ${CMAKE_CURRENT_LIST_DIR}/shell/app_builder.cpp)
target_include_directories(palvento_start PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(palvento_start PUBLIC palvento_webview palvento_context)
if(TARGET palvento_plugins AND TARGET palvento_plugins_gtk)
  target_link_libraries(palvento_start PUBLIC palvento_plugins_gtk palvento_plugins)
  target_compile_definitions(palvento_start PUBLIC PALVENTO_HAVE_PLUGINS=1)
endif()
if(TARGET palvento_commands)
  target_link_libraries(palvento_start PUBLIC palvento_commands)
  target_compile_definitions(palvento_start PUBLIC PALVENTO_HAVE_COMMANDS=1)
endif()

add_executable(palvento ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(palvento PRIVATE palvento_start)

add_executable(palvento_start_test ${CMAKE_CURRENT_LIST_DIR}/shell/start_test.cpp)
target_link_libraries(palvento_start_test PRIVATE palvento_start GTest::gtest_main)
gtest_discover_tests(palvento_start_test TEST_PREFIX "start." DISCOVERY_TIMEOUT 30)
