zel_add_fuzzer(url SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_url.cpp LIBS zel_services)
