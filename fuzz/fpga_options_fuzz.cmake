quill_add_fuzzer(fpga_options_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fpga_options_fuzz.cpp
  DEPS fpga
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fpga_options)
