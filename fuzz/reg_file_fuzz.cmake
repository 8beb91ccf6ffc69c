quill_add_fuzzer(reg_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reg_file_fuzz.cpp
  DEPS platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/reg_file)
