# A tiny program started through the real entry point and WinMain.
add_executable(shell_tiny_program ${CMAKE_CURRENT_SOURCE_DIR}/shell/program/tiny.cpp)
target_link_libraries(shell_tiny_program PRIVATE orvane_entry orvane)
orvane_warnings(shell_tiny_program)
add_dependencies(test_shell shell_tiny_program)
