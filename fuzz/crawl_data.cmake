hs_fuzz(crawl_data crawl_data.cpp DEPS hs_results)
