zel_add_fuzzer(rfc822 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rfc822.cpp LIBS zel_type)
