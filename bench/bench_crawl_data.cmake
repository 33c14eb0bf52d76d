hs_bench(bench_crawl_data bench_crawl_data.cpp DEPS hs_results)
