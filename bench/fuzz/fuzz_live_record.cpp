// The receive side of a device run fed an arbitrary byte stream through a
// fake link: record framing, arming and storing into a fixed target. Byte 0:
// graph variables (1..8); byte 1: write size; byte 2: recording length;
// byte 3: bit 0 armed from the start, bit 1 armed again after every pass.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "device/fake_unit.h"
#include "device/live_record.h"
#include "device/receive_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  using namespace orvex::device;
  const int variables = 1 + data[0] % 8;
  const std::size_t step = 1 + data[1] % 64;
  const int samples = 1 + data[2] % 24;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 4, size - 4);

  FakeUnit unit;
  if (!unit.open(kUnitDescription)) __builtin_trap();
  auto shared = std::make_shared<ReceiveShared>();
  // Exactly the target's size, so a store past its end is caught.
  std::vector<float> cells(static_cast<std::size_t>(samples) * static_cast<std::size_t>(variables + 1));
  shared->setTarget({cells.data(), samples, 1 + samples / 3});
  shared->armed = (data[3] & 1) != 0;
  ReceiveLoop loop(unit, shared, variables, [](std::string_view) { return orvex::Status::ok(); });
  for (std::size_t at = 0; at < stream.size(); at += step) {
    unit.pushReceived(stream.substr(at, step));
    (void)loop.pass();
    if (shared->count > samples) __builtin_trap();
    if (data[3] & 2) shared->armed = true;
  }
  (void)loop.pass();

  // The decoder on its own, over every "$" in the stream.
  for (std::size_t at = stream.find('$'); at != std::string_view::npos; at = stream.find('$', at + 1)) {
    const LiveRecord record = decodeLiveRecord(stream.substr(at, liveRecordLength(variables)), variables);
    if (record.values.size() != static_cast<std::size_t>(variables)) __builtin_trap();
    (void)storedRecord(record);
    (void)dutyText(record.duty);
    (void)elapsedText(record.stamp, 1.0);
    for (std::uint32_t v : record.values) (void)monitorValueText(v);
  }
  return 0;
}
