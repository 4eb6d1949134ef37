# The editor's own functions are tested directly: compile its sources into the test.
file(GLOB MAPFACE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/mapface/*.cpp)
target_sources(test_mapface PRIVATE ${MAPFACE_SOURCES})
# The end-to-end tests run the program itself.
if(TARGET mapface)
  add_dependencies(test_mapface mapface)
endif()
