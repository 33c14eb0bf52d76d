hs_fuzz(keyed_archive keyed_archive.cpp DEPS hs_platform)
