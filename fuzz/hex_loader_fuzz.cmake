quill_add_fuzzer(hex_loader_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hex_loader_fuzz.cpp
  DEPS fpga
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/hex_loader)
