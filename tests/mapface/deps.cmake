# The editor's own functions are tested directly: compile its sources into the test.
file(GLOB MAPFACE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/mapface/*.cpp)
target_sources(test_mapface PRIVATE ${MAPFACE_SOURCES})
# The end-to-end tests run the program itself, on the textured sample and on the sample
# scene as the scene converter writes it; TINTBOX too where both editors are checked alike.
target_compile_definitions(test_mapface PRIVATE ORVANE_TEXTURED_SAMPLE="${ORVANE_TEXTURED_SAMPLE_DIR}")
foreach(t mapface tintbox sceneport orvane_samples)
  if(TARGET ${t})
    add_dependencies(test_mapface ${t})
  endif()
endforeach()
