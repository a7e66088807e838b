# The main window: start-up, layout and enabling rules everywhere; the window and Color.exe on Windows.
add_library(workspace_startup STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Startup.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Layout.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/FormTable.cpp ${CMAKE_CURRENT_SOURCE_DIR}/MainFormTable.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/LanguageForm.cpp)
target_include_directories(workspace_startup PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(workspace_startup PUBLIC workspace_core workspace_workflow localization experiences exchange collections engine
                      PRIVATE tintgate_warnings)

if(WIN32)
  # The window toolkit every window of the workspace is built on (the panes too).
  add_library(workspace_toolkit_win32 STATIC ${CMAKE_CURRENT_SOURCE_DIR}/win32/toolkit/Windows.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/win32/toolkit/Drawing.cpp ${CMAKE_CURRENT_SOURCE_DIR}/win32/toolkit/Form.cpp)
  target_include_directories(workspace_toolkit_win32 PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(workspace_toolkit_win32 PUBLIC workspace_startup localization comctl32 gdi32 user32
                        PRIVATE tintgate_warnings)

  set(mainform_win32_sources ${CMAKE_CURRENT_SOURCE_DIR}/win32/MainForm.cpp
                             ${CMAKE_CURRENT_SOURCE_DIR}/win32/LanguageForm.cpp)
  set(mainform_main_source ${CMAKE_CURRENT_SOURCE_DIR}/win32/ColorMain.cpp)

  add_library(workspace_mainform_win32 STATIC ${mainform_win32_sources})
  target_include_directories(workspace_mainform_win32 PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(workspace_mainform_win32 PUBLIC workspace_toolkit_win32 workspace_panes_win32 workspace_startup
                        platform comctl32 gdi32 user32 PRIVATE tintgate_warnings)
  # Manifest (common controls 6) and version information, for the program and its window tests.
  set(TINTGATE_COLOR_RC ${CMAKE_CURRENT_SOURCE_DIR}/win32/Color.rc CACHE INTERNAL "Resources of Color.exe")

  add_executable(Color WIN32 ${mainform_main_source} ${TINTGATE_COLOR_RC})
  target_link_libraries(Color PRIVATE workspace_mainform_win32 tintgate_warnings)
  # Beside the language files, as the program looks for them in its own folder.
  set_target_properties(Color PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_dependencies(Color language_files)
endif()
