// The help texts of orvexs-cli, one per command, and the whole of what
// `orvexs-cli --help` prints. Compiled into the core: the offline reference
// page shows the same text.
#pragma once

#include <string>

namespace orvex::cli {

extern const char* const kCompileUsage;
extern const char* const kSimulateUsage;
extern const char* const kUnitUsage;
extern const char* const kSweepUsage;
extern const char* const kReferenceUsage;

// Every command's usage, in the order --help prints them.
std::string helpText();

}  // namespace orvex::cli
