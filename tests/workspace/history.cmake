# The history and the correction workflow, natively and under Wine.
tintgate_test(workspace_workflow_tests ${CMAKE_CURRENT_SOURCE_DIR}/History_test.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/Workflow_test.cpp)
target_link_libraries(workspace_workflow_tests PRIVATE workspace_workflow)
