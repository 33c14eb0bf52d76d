hs_bench(bench_project bench_project.cpp DEPS hs_app)
