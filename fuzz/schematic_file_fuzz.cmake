quill_add_fuzzer(schematic_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/schematic_file_fuzz.cpp
  DEPS schhost
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/schematic_file)
