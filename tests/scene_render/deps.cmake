# The end-to-end render converts the bundled sample with the scene converter first.
if(TARGET sceneport)
  add_dependencies(test_scene_render sceneport)
endif()
