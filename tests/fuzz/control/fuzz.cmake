# The control handler, fed random multipart requests through a running runtime. The framing and
# the protocol's own sources are compiled into the target, so that the fuzzer sees their coverage;
# the rest of the runtime comes from its library.
zel_add_fuzzer(control
	SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_control.cpp ${CMAKE_SOURCE_DIR}/base/framing.cpp
			${CMAKE_SOURCE_DIR}/base/protocol.cpp ${CMAKE_SOURCE_DIR}/runtime/control.cpp
			${CMAKE_SOURCE_DIR}/runtime/telemetry.cpp
	LIBS zel_runtime)
