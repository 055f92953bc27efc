# Every port type's and list type's string reader, fed arbitrary text.
zel_add_fuzzer(types SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_types.cpp LIBS zel_type)
