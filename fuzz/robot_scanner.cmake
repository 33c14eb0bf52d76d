hs_fuzz(robot_scanner robot_scanner.cpp DEPS hs_tools)
