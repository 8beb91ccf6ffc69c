quill_add_fuzzer(param_string_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_string_fuzz.cpp
  DEPS rtl
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/param_string)
