hs_bench(bench_robot_parser bench_robot_parser.cpp DEPS hs_tools)
