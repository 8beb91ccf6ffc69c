quill_add_fuzzer(svf_reader_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/svf_reader_fuzz.cpp
  DEPS fpga hostchain
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/svf_reader)
