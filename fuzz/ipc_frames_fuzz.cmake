quill_add_fuzzer(ipc_frames_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ipc_frames_fuzz.cpp
  DEPS platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/ipc_frames)
