# Not a benchmark: the parser's whole output for given files, compared across builds with cmp.
add_executable(parser_dump parser_dump.cpp)
target_link_libraries(parser_dump PRIVATE hs_parsing)
