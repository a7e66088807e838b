# The main job end to end. Under Wine: filterhost runs Tintgate.8bf, which starts Color.exe, driven
# from this test's own process. Natively: colorcli on the same fixture. Both compare with one Start
# of the workflow computed in the test, so the editor's result equals colorcli's byte for byte.
set(e2e_dir ${CMAKE_SOURCE_DIR}/tests/e2e)
if(WIN32)
  if(TARGET Color AND TARGET Tintgate AND TARGET filterhost)
    tintgate_test(mainjob_tests ${e2e_dir}/MainJob_test.cpp ${CMAKE_SOURCE_DIR}/tests/bridge/TestSupport.cpp)
    target_include_directories(mainjob_tests PRIVATE ${e2e_dir} ${CMAKE_SOURCE_DIR}/tests/bridge
                               ${CMAKE_SOURCE_DIR}/tests/workspace/win32 ${CMAKE_BINARY_DIR}/tests/bridge)
    target_link_libraries(mainjob_tests PRIVATE bridge workspace_startup workspace_workflow workspace_core platform wicimage
                          version advapi32 user32 shell32)
    target_compile_definitions(mainjob_tests PRIVATE TINTGATE_COLOR_EXE="$<TARGET_FILE:Color>"
                               TINTGATE_LANGUAGE_DIR="${TINTGATE_LANGUAGE_DIR}")
    add_dependencies(mainjob_tests Color Tintgate filterhost)
    # The module's registry value and the real mouse pointer belong to this test while it runs.
    set_tests_properties(mainjob_tests PROPERTIES RESOURCE_LOCK "tintgate_program_path;tintgate_desktop")
  endif()
elseif(TARGET colorcli AND TARGET colorcli_codecs)
  tintgate_test(mainjob_cli_tests ${e2e_dir}/MainJobCli_test.cpp)
  target_include_directories(mainjob_cli_tests PRIVATE ${e2e_dir})
  target_link_libraries(mainjob_cli_tests PRIVATE colorcli_codecs workspace_workflow workspace_core)
  target_compile_definitions(mainjob_cli_tests PRIVATE COLORCLI_PATH="$<TARGET_FILE:colorcli>")
  add_dependencies(mainjob_cli_tests colorcli)
endif()
