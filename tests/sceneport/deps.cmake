# The program's own functions are tested directly: compile its sources into the test.
file(GLOB SCENEPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/sceneport/*.cpp)
target_sources(test_sceneport PRIVATE ${SCENEPORT_SOURCES})
# The end-to-end tests run the program itself.
if(TARGET sceneport)
  add_dependencies(test_sceneport sceneport)
endif()
