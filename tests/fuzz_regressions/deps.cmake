# The scene reader is SCENEPORT's own: its scene source is compiled into the test.
target_sources(test_fuzz_regressions PRIVATE ${CMAKE_SOURCE_DIR}/tools/sceneport/scene.cpp)
