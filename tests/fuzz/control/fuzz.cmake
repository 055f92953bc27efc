# The control handler, fed random multipart requests through a running runtime.
zel_add_fuzzer(control SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_control.cpp LIBS zel_runtime)
