quill_add_fuzzer(compiler_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/compiler_fuzz.cpp
  DEPS script
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/compiler)
