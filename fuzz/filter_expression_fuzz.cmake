quill_add_fuzzer(filter_expression_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_expression_fuzz.cpp
  DEPS design
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/filter_expression)
