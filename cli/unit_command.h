// orvexs-cli unit: the unit from scripts and hardware-in-the-loop CI, through
// the same session the desktop program's command window uses.
#pragma once

#include "cli/usage.h"

namespace orvex::cli {

// argv[1] is "unit". Returns the exit status: 0 success, 1 a unit or run
// failure (the message on stderr), 2 a usage problem.
int unitCommand(int argc, char* argv[]);

}  // namespace orvex::cli
