// Which unit the programs talk to: the real bridge through libftdi ("ftdi",
// the default) or the virtual unit on a socket ("socket:PATH"), from the
// --unit option or else the ORVEXS_UNIT environment variable. The desktop
// program and orvexs-cli both choose through here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "device/usb_link.h"

namespace orvex::device {

inline constexpr const char* kUnitEnvironment = "ORVEXS_UNIT";

struct UnitChoice {
  // none: simulation only, no unit is looked for (and nobody is asked).
  enum class Kind { ftdi, socket, none };
  Kind kind = Kind::ftdi;
  std::string socketPath;  // socket only
  std::string describe() const;  // "ftdi", "socket:PATH" or "none"
};

// "ftdi", "socket:PATH" or "none"; anything else is refused with the forms named.
Result<UnitChoice> parseUnitChoice(std::string_view text);

// The option wins over the environment value (either may be absent); an
// empty environment value counts as absent.
Result<UnitChoice> chooseUnit(const std::optional<std::string>& option, const char* environment);

// The same, reading ORVEXS_UNIT itself.
Result<UnitChoice> chooseUnitFromEnvironment(const std::optional<std::string>& option);

// For "none" a link with no unit behind it: opening it fails.
std::unique_ptr<UsbLink> makeUnitLink(const UnitChoice& choice);

// "--unit VALUE" or "--unit=VALUE" among a program's arguments (the last
// one counts), for the desktop program's command line; an empty value when
// "--unit" ends the line, which parseUnitChoice then refuses.
std::optional<std::string> unitArgument(const std::vector<std::string>& args);

}  // namespace orvex::device
