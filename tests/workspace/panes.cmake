# The pane model everywhere; the pane windows under Wine with a virtual screen.
tintgate_test(workspace_panes_tests ${CMAKE_CURRENT_SOURCE_DIR}/PaneModel_test.cpp)
target_link_libraries(workspace_panes_tests PRIVATE workspace_panes)

if(WIN32)
  tintgate_test(workspace_panes_gui_tests ${CMAKE_CURRENT_SOURCE_DIR}/win32/ImagePane_test.cpp)
  target_link_libraries(workspace_panes_gui_tests PRIVATE workspace_panes_win32)
  # The tests move the real mouse pointer.
  set_tests_properties(workspace_panes_gui_tests PROPERTIES RESOURCE_LOCK tintgate_desktop)
endif()
