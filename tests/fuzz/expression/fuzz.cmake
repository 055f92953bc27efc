# The math-expression parser and the expression-list type, fed arbitrary expressions.
zel_add_fuzzer(expression SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_expression.cpp LIBS zel_math zel_type)
