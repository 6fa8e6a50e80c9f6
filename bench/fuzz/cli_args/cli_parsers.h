// Each orvexs-cli command's own argument parsing, reached without running
// the command: the command files are compiled here whole, so the parsing is
// the program's own and not a copy. Each returns 0 when the arguments were
// accepted, else the usage exit status.
#pragma once

namespace orvex::fuzz {

int parseCompileArguments(int argc, char* argv[]);
int parseSimulateArguments(int argc, char* argv[]);
int parseSweepArguments(int argc, char* argv[]);
int parseUnitArguments(int argc, char* argv[]);

}  // namespace orvex::fuzz
