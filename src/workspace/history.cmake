# The history and the correction workflow without a window: everywhere, and driven by the main
# window on Windows.
add_library(workspace_workflow STATIC ${CMAKE_CURRENT_SOURCE_DIR}/History.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Workflow.cpp)
target_include_directories(workspace_workflow PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(workspace_workflow PUBLIC engine exchange experiences PRIVATE tintgate_warnings)
