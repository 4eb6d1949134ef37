# The program's own functions are tested directly: compile its sources into the test.
file(GLOB TINTBOX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/tintbox/*.cpp)
target_sources(test_tintbox PRIVATE ${TINTBOX_SOURCES})
# The tests open the textured sample, read the GUI archive and run the program itself.
target_compile_definitions(test_tintbox PRIVATE ORVANE_TEXTURED_SAMPLE="${ORVANE_TEXTURED_SAMPLE_DIR}")
foreach(t tintbox orvane_data orvane_samples)
  if(TARGET ${t})
    add_dependencies(test_tintbox ${t})
  endif()
endforeach()
