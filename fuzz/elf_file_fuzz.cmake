quill_add_fuzzer(elf_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/elf_file_fuzz.cpp
  DEPS fpga
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/elf_file)
