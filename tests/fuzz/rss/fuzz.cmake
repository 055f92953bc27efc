# The feed node's parse step over arbitrary bytes as a fetched feed (images not fetched, no GL).
zel_add_fuzzer(rss SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rss.cpp LIBS zel_node)
