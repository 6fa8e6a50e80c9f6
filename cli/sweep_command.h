// orvexs-cli sweep: run a project over a grid of parameter values on every
// core and write one CSV row of metrics per run.
#pragma once

namespace orvex::cli {

// argv[1] is "sweep". Returns the exit status: 0 when every run finished, 1
// when a compile failed or some runs failed (their rows say why), 2 for a
// usage or file problem, 130 when interrupted (the finished rows are written).
int sweepCommand(int argc, char* argv[]);

}  // namespace orvex::cli
