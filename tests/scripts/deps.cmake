# A program that loses memory, in the sanitizer build: the sanitizer options must report it.
if(ORVANE_SANITIZE)
  add_executable(sanitizer_leaking_program ${CMAKE_CURRENT_SOURCE_DIR}/scripts/program/leak.cpp)
  add_dependencies(test_scripts sanitizer_leaking_program)
endif()
