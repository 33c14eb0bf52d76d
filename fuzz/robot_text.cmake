hs_fuzz(robot_text robot_text.cpp DEPS hs_tools)
