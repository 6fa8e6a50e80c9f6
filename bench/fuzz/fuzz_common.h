// Shared pieces of the fuzz targets: the unit a source is compiled for, and
// splitting one input into a few texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compile_result.h"
#include "device/device_info.h"

namespace orvex::fuzz {

// No unit, an old unit (user abs/limit, no arrays), a branchPad unit, a current one.
inline device::DeviceInfo deviceFor(uint8_t selector) {
  switch (selector % 4) {
    case 1: return device::deviceInfoForRevision(10);
    case 2: return device::deviceInfoForRevision(25);
    case 3: return device::deviceInfoForRevision(40);
    default: return {};
  }
}

// Splits at the separator byte sequence "\x00\x01" into at most `parts` texts.
inline std::vector<std::string> splitParts(std::string_view data, std::size_t parts) {
  std::vector<std::string> out;
  while (out.size() + 1 < parts) {
    const std::size_t at = data.find(std::string_view("\x00\x01", 2));
    if (at == std::string_view::npos) break;
    out.emplace_back(data.substr(0, at));
    data.remove_prefix(at + 2);
  }
  out.emplace_back(data);
  return out;
}

}  // namespace orvex::fuzz
