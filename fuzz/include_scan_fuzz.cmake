quill_add_fuzzer(include_scan_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/include_scan_fuzz.cpp
  DEPS toolchain
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/include_scan)
