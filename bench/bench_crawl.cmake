hs_bench(bench_crawl bench_crawl.cpp DEPS hs_crawl)
