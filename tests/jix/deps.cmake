# The golden test draws with the GUI font from the archive that the build makes.
if(TARGET orvane_data)
  add_dependencies(test_jix orvane_data)
endif()
