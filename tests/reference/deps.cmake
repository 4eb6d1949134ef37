# The model draws every case pixel by pixel: in a sanitizer build it is compiled at -O1, which
# keeps its checks and runs the folder's cases in a fifth of the time.
if(ORVANE_SANITIZE)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/reference/reference_raster.cpp
    PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Debug>:-O1>)
endif()
