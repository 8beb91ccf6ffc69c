quill_add_fuzzer(zvt_makefile_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zvt_makefile_fuzz.cpp
  DEPS zvt_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/zvt_makefile)
