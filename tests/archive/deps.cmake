# The data-file tests read the archive that the build makes.
if(TARGET orvane_data)
  add_dependencies(test_archive orvane_data)
endif()
