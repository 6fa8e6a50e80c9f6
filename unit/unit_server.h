// The virtual unit's socket: one Unix-domain stream socket that carries the
// same bytes as the USB bridge. One PC at a time, as the bridge allows one
// handle; a second connection is closed at once. The loop ends when the
// stop descriptor becomes readable (the signal handler writes to it) or the
// unit is unplugged by its fault.
#pragma once

#include <functional>
#include <string>

#include "base/status.h"
#include "unit/virtual_unit.h"

namespace orvex::unit {

struct ServerOptions {
  std::string socketPath;
  int stopFd = -1;          // readable: end the loop
  double unplugAfter = -1;  // seconds after start; negative: never
};

// Binds the socket (a stale socket file left by a dead unit is replaced, a
// live one is not), serves until stopped and removes the socket file.
Status serveUnit(VirtualUnit& unit, const ServerOptions& options, const VirtualUnit::Log& log);

// Wall-clock seconds on the monotonic clock.
double monotonicSeconds();

}  // namespace orvex::unit
