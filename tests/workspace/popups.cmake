# Popups over the workspace window read back from the screen, under Wine.
if(WIN32 AND TARGET Color AND TARGET desktopdriver)
  tintgate_test(popups_tests ${CMAKE_CURRENT_SOURCE_DIR}/win32/Popups_test.cpp)
  target_include_directories(popups_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(popups_tests PRIVATE desktopdriver platform workspace_core advapi32)
  target_compile_definitions(popups_tests PRIVATE
    TINTGATE_COLOR_EXE="$<TARGET_FILE:Color>" TINTGATE_LANGUAGE_DIR="${TINTGATE_LANGUAGE_DIR}")
  add_dependencies(popups_tests Color)
  # The workspace's registry values and the screen belong to this test while it runs.
  set_tests_properties(popups_tests PROPERTIES RESOURCE_LOCK tintgate_desktop)
endif()
