/*
 * Checks how the unit is chosen from a command-line option and an environment variable. It also
 * drives SocketLink first against a path with no socket and then against a virtual unit run as a
 * child process. In the virtual-unit test, receiveAtLeast collects the replies after a request is
 * written in pieces. A second client is turned away while the first keeps the unit. Stopping the
 * unit process then lets the open link notice it and close itself.
 */
#include "device/socket_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../unit/unit_process.h"
#include "device/device_info.h"
#include "device/unit_choice.h"

namespace orvex::device {
namespace {

using unit::testing::UnitProcess;

// Everything the unit sends within `seconds`, once `bytes` have come.
std::string receiveAtLeast(UsbLink& link, std::size_t bytes, double seconds = 5.0) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Polls every 10 ms. A failing queueStatus ends the loop at once, and so does the deadline, so
  // the result can be shorter than bytes; callers check the length themselves.
  while (got.size() < bytes && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Result<std::size_t> waiting = link.queueStatus();
    if (!waiting) break;
    if (*waiting > 0) got += *link.read(*waiting);
  }
  return got;
}

TEST(UnitChoice, OptionBeatsEnvironmentAndBadFormsAreRefused) {
  struct Row {
    std::optional<std::string> option;
    const char* environment;
    bool ok;
    const char* described;
  };
  // The rows show the option winning over the environment, a null or empty environment falling
  // back to ftdi, and a socket form without a path or an unknown kind being refused. The described
  // text is checked only for accepted rows.
  const Row rows[] = {
      {std::nullopt, nullptr, true, "ftdi"},
      {std::nullopt, "", true, "ftdi"},
      {std::nullopt, "socket:/tmp/u.sock", true, "socket:/tmp/u.sock"},
      {std::string("ftdi"), "socket:/tmp/u.sock", true, "ftdi"},
      {std::string("socket:/run/x"), "ftdi", true, "socket:/run/x"},
      {std::string("socket:"), nullptr, false, ""},
      {std::string("usb"), nullptr, false, ""},
      {std::nullopt, "serial:/dev/ttyUSB0", false, ""},
  };
  for (const Row& row : rows) {
    const Result<UnitChoice> choice = chooseUnit(row.option, row.environment);
    EXPECT_EQ(choice.isOk(), row.ok) << row.option.value_or("-") << " / " << (row.environment ? row.environment : "-");
    if (choice) {
      EXPECT_EQ(choice->describe(), row.described);
    }
  }
  // The refusal text for a bad environment value names the ORVEXS_UNIT variable.
  EXPECT_NE(chooseUnit(std::nullopt, "usb").status().message().find("ORVEXS_UNIT"), std::string::npos);
}

TEST(UnitChoice, DesktopArgument) {
  using Args = std::vector<std::string>;
  // unitArgument yields nothing without --unit and takes both the spaced and the = form. The last
  // occurrence wins, and a trailing bare --unit gives an empty string, which chooseUnit then
  // refuses.
  EXPECT_FALSE(unitArgument(Args{"project.wfp"}));
  EXPECT_EQ(unitArgument(Args{"--unit", "socket:/a", "p.wfp"}), "socket:/a");
  EXPECT_EQ(unitArgument(Args{"--unit=ftdi", "--unit=socket:/b"}), "socket:/b");
  EXPECT_EQ(unitArgument(Args{"--unit"}), "");
  EXPECT_FALSE(chooseUnit(unitArgument(Args{"--unit"}), nullptr));
}

TEST(SocketLink, NoUnitIsNotFoundAndRefusesEverything) {
  SocketLink link("/nonexistent/orvex.sock");
  // With no socket at the path, open reports NotFound and listing succeeds with no devices. Every
  // transfer call fails, and close on a link that never opened is still allowed.
  EXPECT_EQ(link.open(kUnitDescription).kind(), StatusKind::NotFound);
  EXPECT_FALSE(link.isOpen());
  EXPECT_TRUE(link.listDevices()->empty());
  EXPECT_FALSE(link.write("#01L0"));
  EXPECT_FALSE(link.queueStatus());
  EXPECT_FALSE(link.read(1));
  EXPECT_FALSE(link.purge(kPurgeBoth));
  link.close();
  // A 200-character socket path makes open fail.
  EXPECT_FALSE(SocketLink(std::string(200, 'x')).open(kUnitDescription));
}

TEST(SocketLink, TalksToTheVirtualUnitAndNoticesItGoing) {
  UnitProcess unit({"--revision", "22"});
  ASSERT_TRUE(unit.ready) << unit.log();
  SocketLink link(unit.socketPath);
  // The unit is listed before any open, and opening under a different description is refused.
  EXPECT_EQ(link.listDevices()->size(), 1u);
  EXPECT_FALSE(link.open("Another Bridge"));
  ASSERT_TRUE(link.open(kUnitDescription));
  EXPECT_EQ(link.listDevices()->front().description, kUnitDescription);

  // A request cut into pieces across writes is still one request.
  for (std::string_view piece : {"#07?c4", "80020#05d0", "0000#0", "4%in", "fo"}) ASSERT_TRUE(link.write(piece));
  const std::string reply = receiveAtLeast(link, kInfoReplyMinBytes);
  Result<InfoReply> decoded = decodeInfoReply(reply);
  ASSERT_TRUE(decoded) << reply;
  EXPECT_EQ(decoded->info.deviceRevision, 22);

  // A second PC is turned away; the first keeps the unit.
  SocketLink second(unit.socketPath);
  // The second open may succeed, but within a second the unit drops it, so its queueStatus then
  // fails; the unit's log later confirms the refusal.
  if (second.open(kUnitDescription)) {
    receiveAtLeast(second, 1, 1.0);
    EXPECT_FALSE(second.queueStatus());
  }
  ASSERT_TRUE(link.write("#04%info"));
  EXPECT_GE(receiveAtLeast(link, kInfoReplyMinBytes).size(), kInfoReplyMinBytes);
  ASSERT_TRUE(link.purge(kPurgeReceive));

  // Once the unit process exits, the next queueStatus fails with a went-away message and the link
  // marks itself closed.
  EXPECT_EQ(unit.stop(), 0);  // SIGTERM ends it cleanly
  Result<std::size_t> after = link.queueStatus();
  EXPECT_FALSE(after);
  EXPECT_NE(after.status().message().find("went away"), std::string::npos);
  EXPECT_FALSE(link.isOpen());
  EXPECT_NE(unit.log().find("second PC refused"), std::string::npos);
}

}  // namespace
}  // namespace orvex::device
