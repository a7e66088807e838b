# The image panes: the portable model everywhere, the pane window and the bitmap layer on Windows.
add_library(workspace_panes STATIC ${CMAKE_CURRENT_SOURCE_DIR}/PaneModel.cpp)
target_include_directories(workspace_panes PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(workspace_panes PUBLIC engine PRIVATE tintgate_warnings)

if(WIN32)
  set(panes_win32_sources ${CMAKE_CURRENT_SOURCE_DIR}/win32/GXBitmap.cpp ${CMAKE_CURRENT_SOURCE_DIR}/win32/ImagePane.cpp)
  add_library(workspace_panes_win32 STATIC ${panes_win32_sources})
  target_include_directories(workspace_panes_win32 PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(workspace_panes_win32 PUBLIC workspace_panes workspace_toolkit_win32 gdi32 user32 PRIVATE tintgate_warnings)
  # The tool cursors: compiled into every program that links the panes.
  target_sources(workspace_panes_win32 INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/win32/Cursors.rc)
endif()
