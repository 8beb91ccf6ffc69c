quill_add_fuzzer(chain_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chain_file_fuzz.cpp
  DEPS hostchain hoststub
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/chain_file)
