# Start-up, layout and enabling rules natively; the main window and Color.exe under Wine.
tintgate_test(mainform_tests ${CMAKE_CURRENT_SOURCE_DIR}/Layout_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Startup_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/MainFormTable_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/LanguageForm_test.cpp)
target_link_libraries(mainform_tests PRIVATE workspace_startup)
target_include_directories(mainform_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(mainform_tests PRIVATE TINTGATE_LANGUAGE_SOURCE_DIR="${PROJECT_SOURCE_DIR}/Language")

if(WIN32 AND TARGET Color)
  tintgate_test(mainform_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/win32/MainForm_test.cpp
                ${CMAKE_CURRENT_SOURCE_DIR}/win32/ColorExe_test.cpp
                ${CMAKE_CURRENT_SOURCE_DIR}/win32/MainFormWorkflow_test.cpp
                ${CMAKE_CURRENT_SOURCE_DIR}/win32/MainFormControls_test.cpp
                ${CMAKE_CURRENT_SOURCE_DIR}/win32/LanguageForm_test.cpp ${TINTGATE_COLOR_RC})
  target_include_directories(mainform_window_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(mainform_window_tests PRIVATE workspace_mainform_win32)
  target_compile_definitions(mainform_window_tests PRIVATE
    TINTGATE_COLOR_EXE="$<TARGET_FILE:Color>" TINTGATE_LANGUAGE_DIR="${TINTGATE_LANGUAGE_DIR}")
  add_dependencies(mainform_window_tests Color)
  # The tests move the real mouse pointer.
  set_tests_properties(mainform_window_tests PROPERTIES RESOURCE_LOCK tintgate_desktop)
endif()

# The window toolkit on a small form of its own.
if(WIN32)
  tintgate_test(toolkit_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/win32/Toolkit_test.cpp)
  target_link_libraries(toolkit_window_tests PRIVATE workspace_toolkit_win32)
endif()
