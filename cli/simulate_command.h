// orvexs-cli simulate: compile a project and run it in the simulator, as the
// simulator window's simulation button does.
#pragma once

namespace orvex::cli {

// argv[1] is "simulate". Returns the exit status: 0 when the run reached its
// end, 1 for a compile or run failure, 2 for a usage or file problem.
int simulateCommand(int argc, char* argv[]);

}  // namespace orvex::cli
