// orvexs-cli reference: write the offline reference page (the language, the
// built-ins, the project file, these commands) as one HTML file.
#pragma once

namespace orvex::cli {

// argv[1] is "reference". Returns the exit status: 0 when the page was
// written, 2 for a usage or file problem.
int referenceCommand(int argc, char* argv[]);

}  // namespace orvex::cli
