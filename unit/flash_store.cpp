/*
 * Loads and saves the virtual unit's flash as a text file: a fixed header line, then "key=value"
 * lines, every "stream" line appended to the stored frames in file order. loadFlash reads a
 * missing file as an empty flash. It refuses a wrong header, a line without '=', or a non-stream
 * value that is not a count from 0 to 0x100000. saveFlash writes the counts and then the frames,
 * and hands the whole text to base::writeFileReplacing. The address methods offset each area's
 * fixed base by how much of it the counts say is written.
 */
#include "unit/flash_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/safe_write.h"

namespace orvex::unit {

namespace {
// The first line must equal this exactly; any other first line, or an empty file, is refused as
// not a virtual unit's flash.
constexpr const char* kHeader = "orvex-unit-flash 1";
// Each setSW takes one half-word of the switch area, each stored stream one
// word of the table area.
constexpr long kSwitchBytesPerWrite = 2;
constexpr long kTableBytesPerStream = 4;
}  // namespace

std::uint32_t FlashState::addrSW(bool oldFlashMap) const {
  // Each switch write advances by two bytes, e.g. switchWrites 3 gives the chosen base plus 6.
  return (oldFlashMap ? 0x0800C000u : 0x08010000u) + static_cast<std::uint32_t>(switchWrites * kSwitchBytesPerWrite);
}

std::uint32_t FlashState::addrTBL(bool oldFlashMap) const {
  // Each stored stream advances by four bytes, e.g. tableWrites 2 gives the chosen base plus 8.
  return (oldFlashMap ? 0x0800FFFCu : 0x08013FFCu) + static_cast<std::uint32_t>(tableWrites * kTableBytesPerStream);
}

std::uint32_t FlashState::addrCMD() const { return 0x08020000u + static_cast<std::uint32_t>(commandBytes); }

Result<FlashState> loadFlash(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only a missing file counts as empty flash, with all counts zero and no stream; any other
    // open failure reports errno's text.
    if (errno == ENOENT) return FlashState{};
    return Status::error(StatusKind::IoError, "cannot read the flash file " + path + ": " + std::strerror(errno));
  }
  FlashState state;
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    return Status::error(StatusKind::BadData, "the flash file " + path + " is not a virtual unit's flash");
  }
  int lineNumber = 1;
  while (std::getline(in, line)) {
    ++lineNumber;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      return Status::error(StatusKind::BadData, "flash file " + path + " line " + std::to_string(lineNumber) + " has no '='");
    }
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    // Stream values are kept verbatim and unchecked, and may contain further '=' since only the
    // first one splits the line.
    if (key == "stream") {
      state.stream.push_back(value);
      continue;
    }
    long number = 0;
    std::istringstream digits(value);
    // Counts from 0 to 0x100000 inclusive are accepted; a negative or larger value, or one not
    // starting with a number, ends the load.
    if (!(digits >> number) || number < 0 || number > 0x100000) {
      return Status::error(StatusKind::BadData, "flash file " + path + " line " + std::to_string(lineNumber) +
                                                    ": '" + value + "' is not a count");
    }
    // A later line with the same key overrides an earlier one; a key not named here passes the
    // count check and is then ignored.
    if (key == "stdAlone") state.stdAlone = number != 0 ? 1 : 0;
    else if (key == "switchWrites") state.switchWrites = number;
    else if (key == "tableWrites") state.tableWrites = number;
    else if (key == "commandBytes") state.commandBytes = number;
  }
  return state;
}

Status saveFlash(const std::string& path, const FlashState& state) {
  std::string text = std::string(kHeader) + "\n";
  text += "stdAlone=" + std::to_string(state.stdAlone) + "\n";
  text += "switchWrites=" + std::to_string(state.switchWrites) + "\n";
  text += "tableWrites=" + std::to_string(state.tableWrites) + "\n";
  text += "commandBytes=" + std::to_string(state.commandBytes) + "\n";
  for (const std::string& frame : state.stream) text += "stream=" + frame + "\n";
  return base::writeFileReplacing(path, text);
}

}  // namespace orvex::unit
