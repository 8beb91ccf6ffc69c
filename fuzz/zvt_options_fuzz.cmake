quill_add_fuzzer(zvt_options_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zvt_options_fuzz.cpp
  DEPS zvt_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/zvt_options)
