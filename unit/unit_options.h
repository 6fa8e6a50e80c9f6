// The command line of orvexs-unit, parsed without touching anything, so the
// program and its tests read it the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "unit/unit_server.h"
#include "unit/virtual_unit.h"

namespace orvex::unit {

extern const char* const kUnitUsage;

struct UnitCommandLine {
  UnitOptions unit;
  std::string socketPath;
  bool help = false;
};

// The default socket: $XDG_RUNTIME_DIR/orvexs-unit.sock, else /tmp/orvexs-unit-<uid>.sock.
std::string defaultSocketPath();

// Returns the problem in words, or nothing.
std::optional<std::string> parseUnitCommandLine(const std::vector<std::string>& args, UnitCommandLine& line);

}  // namespace orvex::unit
