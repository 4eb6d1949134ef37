# The GUI starts with the cursor image and font from the archive that the build makes.
if(TARGET orvane_data)
  add_dependencies(test_gui orvane_data)
endif()
