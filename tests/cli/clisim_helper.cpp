// The serial tests' way of starting the simulator tool, built here too.
#include "../serial/simulator_helper.cpp"
