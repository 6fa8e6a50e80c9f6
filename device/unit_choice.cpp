/*
 * Turns the unit setting into a UnitChoice and the UnitChoice into a link. Text is parsed
 * case-sensitively into ftdi, socket with a path, or none, and chooseUnit takes the command-line
 * value before the environment one, defaulting to ftdi. makeUnitLink then builds the matching
 * UsbLink, and unitArgument pulls the option's value out of the program's arguments.
 */
#include "device/unit_choice.h"

#include <cstdlib>

#include "device/ftdi_link.h"
#include "device/socket_link.h"

namespace orvex::device {

std::string UnitChoice::describe() const {
  switch (kind) {
    case Kind::ftdi: return "ftdi";
    case Kind::socket: return "socket:" + socketPath;
    case Kind::none: return "none";
  }
  // Reached only for a kind value outside the enumerators.
  return "ftdi";
}

Result<UnitChoice> parseUnitChoice(std::string_view text) {
  UnitChoice choice;
  if (text == "ftdi") return choice;
  if (text == "none") {
    choice.kind = UnitChoice::Kind::none;
    return choice;
  }
  // A bare "socket:" is refused; everything after the colon is the path, further colons included.
  if (text.rfind("socket:", 0) == 0 && text.size() > 7) {
    choice.kind = UnitChoice::Kind::socket;
    choice.socketPath = std::string(text.substr(7));
    return choice;
  }
  return Status::error(StatusKind::BadData,
                       "unknown unit '" + std::string(text) + "' (use 'ftdi', 'socket:PATH' or 'none')");
}

Result<UnitChoice> chooseUnit(const std::optional<std::string>& option, const char* environment) {
  // An option that is present is parsed even when empty, so "--unit" with no value is refused
  // rather than falling back to the environment.
  if (option) return parseUnitChoice(*option);
  if (environment != nullptr && *environment != '\0') {
    Result<UnitChoice> chosen = parseUnitChoice(environment);
    // The variable's name is put before the message so the user can see where the bad value came
    // from.
    if (!chosen) return Status::error(StatusKind::BadData, std::string(kUnitEnvironment) + ": " + chosen.status().message());
    return chosen;
  }
  return UnitChoice{};
}

Result<UnitChoice> chooseUnitFromEnvironment(const std::optional<std::string>& option) {
  return chooseUnit(option, std::getenv(kUnitEnvironment));
}

namespace {

// "--unit none": simulation only. Every operation is refused, as the bridge
// library refuses them on a handle that never opened.
class NoUnitLink final : public UsbLink {
 public:
  Status open(std::string_view) override { return refused(); }
  // Listing succeeds with no devices, so callers see an empty unit list rather than an error.
  Result<std::vector<DeviceNode>> listDevices() override { return std::vector<DeviceNode>{}; }
  Result<std::size_t> write(std::string_view) override { return refused(); }
  Result<std::string> read(std::size_t) override { return refused(); }
  Result<std::size_t> queueStatus() override { return refused(); }
  Status purge(unsigned) override { return refused(); }
  void close() override {}
  bool isOpen() const override { return false; }

 private:
  static Status refused() { return Status::error(StatusKind::NotFound, "no unit: simulation only (--unit none)"); }
};

}  // namespace

std::unique_ptr<UsbLink> makeUnitLink(const UnitChoice& choice) {
  if (choice.kind == UnitChoice::Kind::none) return std::make_unique<NoUnitLink>();
  if (choice.kind == UnitChoice::Kind::socket) return std::make_unique<SocketLink>(choice.socketPath);
  // Every kind other than none and socket gets the libftdi link.
  return std::make_unique<FtdiLink>();
}

std::optional<std::string> unitArgument(const std::vector<std::string>& args) {
  std::optional<std::string> value;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--unit") {
      // The value is consumed by ++i, so with "--unit --unit=x" the value is "--unit=x".
      value = i + 1 < args.size() ? args[++i] : std::string();
    } else if (args[i].rfind("--unit=", 0) == 0) {
      value = args[i].substr(7);
    }
  }
  return value;
}

}  // namespace orvex::device
