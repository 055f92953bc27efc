# Image decoding from memory: detection, FreeImage's decoders and the conversions into GL layouts,
# on the CPU alone (no upload).
zel_add_fuzzer(image_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_image_decode.cpp LIBS zel_services)
