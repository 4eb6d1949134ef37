# A program started through the real entry point and WinMain that draws under either driver.
add_executable(d3d_test_program ${CMAKE_CURRENT_SOURCE_DIR}/d3dface/program/d3d_program.cpp)
target_link_libraries(d3d_test_program PRIVATE orvane_entry orvane)
orvane_warnings(d3d_test_program)
add_dependencies(test_d3dface d3d_test_program)
