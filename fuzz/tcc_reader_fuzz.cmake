quill_add_fuzzer(tcc_reader_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tcc_reader_fuzz.cpp
  DEPS toolchain
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/tcc_reader)
