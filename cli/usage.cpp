// The help texts of orvexs-cli. They live in the core so that the offline
// reference prints exactly what `orvexs-cli --help` prints.
#include "cli/usage.h"

namespace orvex::cli {

const char* const kCompileUsage =
    "usage: orvexs-cli compile INPUT [--emit KIND] [--revision N]\n"
    "  INPUT           a project file (.wfp) or a single source file\n"
    "  --emit KIND     print a listing instead of the messages (which go to stderr):\n"
    "                  tokens  the token table\n"
    "                  symbols the symbol table\n"
    "                  trace   the lines the compile wrote to the monitor\n"
    "                  code    the execution code text (after a successful compile)\n"
    "                  words   the code words, four hex digits a line (likewise)\n"
    "  --revision N    compile for a unit with firmware revision N (default: no unit)\n";

const char* const kSimulateUsage =
    "usage: orvexs-cli simulate INPUT [--period MS] [--thin N] [--time S] [--set NAME=VALUE]...\n"
    "                           [--record A,B,...] [--csv FILE|-] [--png FILE [--png-size WxH]]\n"
    "                           [--revision N] [--log]\n"
    "  INPUT             a project file (.wfp) or a single source file\n"
    "  --period MS       computation period in milliseconds (default: the project's #dtMsec=, else 1)\n"
    "  --thin N          record every N-th step (default: #thin=, else 1)\n"
    "  --time S          simulated and recorded time in seconds (default: #recTime=, else 1)\n"
    "  --set NAME=VALUE  value of a parameter (default: the project's @ line, else 0)\n"
    "  --record A,B,...  signals to record, in this order (default: those of the project's graphs)\n"
    "  --csv FILE|-      write all records as the curve window saves them ('-' for stdout)\n"
    "  --revision N      compile for a unit with firmware revision N (default: no unit)\n"
    "  --png FILE        draw the curves as the curve window's full view shows them, one strip\n"
    "                    per graph, into a PNG picture\n"
    "  --png-size WxH    size of the picture in pixels (default: 1024 wide, 200 per strip)\n"
    "  --log             copy the run's log (the monitor's lines) to stderr\n";

const char* const kSweepUsage =
    "usage: orvexs-cli sweep PROJECT --vary NAME=FROM:TO:STEP [--vary ...] --metric SIGNAL:KIND [--metric ...]\n"
    "                        [--jobs N] [--random K [--seed S]] [--time T] [--csv FILE] [--shard I/N]\n"
    "  --vary NAME=FROM:TO:STEP  a parameter's values: FROM, FROM+STEP, ... up to TO\n"
    "  --metric SIGNAL:KIND      a column of the result; KIND is final, min, max, mean, rms,\n"
    "                            overshoot (%), settling (s, to 2%), or iae:OTHER (integral of\n"
    "                            |SIGNAL - OTHER| dt)\n"
    "  --jobs N                  runs at a time (default: the number of cores)\n"
    "  --random K                K points drawn from the grid instead of all (same with the same --seed)\n"
    "  --time T                  simulated time in seconds (default: #recTime=, else 1)\n"
    "  --csv FILE                write the rows there (default: stdout); progress goes to stderr\n"
    "  --shard I/N               run only the I-th of N slices of the points (I from 1); the\n"
    "                            first column (the point's index) merges the slices again\n";

const char* const kReferenceUsage =
    "usage: orvexs-cli reference [-o FILE]\n"
    "  -o FILE           write the reference page (HTML) there (default: stdout)\n";

std::string helpText() {
  return std::string(kCompileUsage) + kSimulateUsage + kSweepUsage + kReferenceUsage;
}

}  // namespace orvex::cli
