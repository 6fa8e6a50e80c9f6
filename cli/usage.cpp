// The help texts of orvexs-cli. They live in the core so that the offline
// reference prints exactly what `orvexs-cli --help` prints.
#include "cli/usage.h"

namespace orvex::cli {

// Each usage text ends in a newline, so helpText can join them with no separator and each starts
// on its own line.
const char* const kCompileUsage =
    "usage: orvexs-cli compile INPUT [--emit KIND] [--revision N] [--warn]\n"
    "  INPUT           a project file (.wfp) or a single source file\n"
    "  --emit KIND     print a listing instead of the messages (which go to stderr):\n"
    "                  tokens  the token table\n"
    "                  symbols the symbol table\n"
    "                  trace   the lines the compile wrote to the monitor\n"
    "                  code    the execution code text (after a successful compile)\n"
    "                  words   the code words, four hex digits a line (likewise)\n"
    "  --revision N    compile for a unit with firmware revision N (default: no unit)\n"
    "  --warn          print notices on stderr: parameters new to the project, and\n"
    "                  user function calls that write their arguments\n";

// The defaults listed here fall back to the project's # settings and @ lines before the built-in
// values.
const char* const kSimulateUsage =
    "usage: orvexs-cli simulate INPUT [--period MS] [--thin N] [--time S] [--set NAME=VALUE]...\n"
    "                           [--record A,B,...] [--csv FILE|-] [--png FILE [--png-size WxH]]\n"
    "                           [--revision N] [--memory-budget MB] [--log]\n"
    "                           [--stats [--from T1] [--to T2]] [--svg FILE] [--y-range GRAPH=LO:HI]...\n"
    "                           [--grid] [--spectrum]\n"
    "  INPUT             a project file (.wfp) or a single source file\n"
    "  --period MS       computation period in milliseconds (default: the project's #dtMsec=, else 1)\n"
    "  --thin N          record every N-th step (default: #thin=, else 1)\n"
    "  --time S          simulated and recorded time in seconds, above 0 (default: #recTime=, else 1)\n"
    "  --set NAME=VALUE  value of a parameter (default: the project's @ line, else 0)\n"
    "  --record A,B,...  signals to record, in this order (default: those of the project's graphs)\n"
    "  --csv FILE|-      write all records as the curve window saves them ('-' for stdout)\n"
    "  --revision N      compile for a unit with firmware revision N (default: no unit)\n"
    "  --png FILE        draw the curves as the curve window's full view shows them, one strip\n"
    "                    per graph, into a PNG picture\n"
    "  --png-size WxH    size of the picture in pixels (default: 1024 wide, 200 per strip)\n"
    "  --memory-budget MB  largest record buffer to allocate (default: a quarter of the\n"
    "                    physical memory); a larger run is refused before it starts\n"
    "  --log             copy the run's log (the monitor's lines) to stderr\n"
    "  --stats           print min, max, mean, rms and peak-to-peak of every recorded signal,\n"
    "                    tab-separated with a header line (the run's status line goes to stderr)\n"
    "  --from T1 --to T2 limit --stats to the rows with T1 <= t <= T2 seconds (t as in the CSV)\n"
    "  --svg FILE        draw the curves as --png does, into an SVG picture (--png-size sets its size)\n"
    "  --y-range GRAPH=LO:HI  fixed vertical range of one strip of the pictures; GRAPH is the\n"
    "                    strip's number from 0 at the top, or a signal it shows (repeatable)\n"
    "  --grid            grid lines at the tick positions in the pictures\n"
    "  --spectrum        the pictures show each strip's magnitude spectrum (Hann window, dB)\n"
    "                    over the whole run; --y-range then counts in dB\n";

// usageError prints this text after every unit-command usage error. Its stated --tolerance default
// must match kDefaultTolerance in unit_recording.cpp, and its --thin counts unit cycles where the
// simulate text counts steps.
const char* const kUnitUsage =
    "usage: orvexs-cli unit list [--unit U]\n"
    "       orvexs-cli unit info [--json] [--unit U]\n"
    "       orvexs-cli unit run PROJECT [--time T] [--set NAME=VALUE]... [--unit U]\n"
    "       orvexs-cli unit send FRAME... [--unit U]\n"
    "       orvexs-cli unit record PROJECT --csv FILE|- [--time T] [--record A,B] [--thin N]\n"
    "                              [--set NAME=VALUE]... [--unit U]\n"
    "       orvexs-cli unit compare PROJECT [--time T] [--tolerance X] [--record A,B] [--thin N]\n"
    "                               [--set NAME=VALUE]... [--unit U]\n"
    "       orvexs-cli unit write PROJECT [--erase] [--set NAME=VALUE]... [--unit U]\n"
    "       orvexs-cli unit stdalone on|off [--unit U]\n"
    "       orvexs-cli unit cmdfile PROJECT [-o FILE] [--set NAME=VALUE]... [--unit U]\n"
    "  --unit U          ftdi (the USB bridge, default), socket:PATH (orvexs-unit)\n"
    "                    or none (no unit);\n"
    "                    without it the environment variable ORVEXS_UNIT decides\n"
    "  --json            print the information as one JSON object\n"
    "  --time T          seconds of unit time to run or record (default: the project's #recTime=)\n"
    "  --set NAME=VALUE  value of a parameter (default: the project's @ line)\n"
    "  --record A,B      signals to record (default: those of the project's graphs)\n"
    "  --thin N          record every N-th cycle (default: the project's #thin=)\n"
    "  --csv FILE|-      the recording as the curve window saves it, with duty and stamp\n"
    "  --tolerance X     largest absolute difference between unit and simulation (default 1e-6)\n"
    "  --erase           let the ROM write erase a full flash first\n"
    "  -o FILE           where the command file goes (default: cmdFile.txt here)\n"
    "  --log             copy the monitor's lines (every frame sent) to stderr\n";

// Shown only through helpText and the reference page within this code.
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

// Without -o the reference page is written to stdout.
const char* const kReferenceUsage =
    "usage: orvexs-cli reference [-o FILE]\n"
    "  -o FILE           write the reference page (HTML) there (default: stdout)\n";

// It is not declared in usage.h, so outside this file it reaches the user only through helpText,
// as the last part.
const char* const kLanguageUsage =
    "every command also takes:\n"
    "  --lang ja|en    language of the messages (default: the desktop program's setting,\n"
    "                  else the locale: LC_ALL, LC_MESSAGES, LANG; C or none is Japanese)\n";

std::string helpText() {
  // The first part is made a std::string so every + appends to a string; adding two const char*
  // pointers would not compile.
  return std::string(kCompileUsage) + kSimulateUsage + kUnitUsage + kSweepUsage + kReferenceUsage + kLanguageUsage;
}

}  // namespace orvex::cli
