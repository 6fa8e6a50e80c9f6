// orvexs-cli unit write, stdalone and cmdfile: the main window's ROM write,
// stand-alone switch and command file, without a window.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/unit_support.h"
#include "device/unit_choice.h"

namespace orvex::cli {

namespace {

// The total length in characters of all frames.
long streamSize(const std::vector<std::string>& frames) {
  long size = 0;
  for (const std::string& f : frames) size += static_cast<long>(f.size());
  return size;
}

// A fresh information request for the ROM write, waited out.
std::optional<device::InfoOutcome> romInfo(device::UnitSession& session, int& status) {
  // The request is made with the ROM-write purpose, and the answer is awaited. It gives the flash
  // use as it stands at this point.
  session.requestInfo(device::kInfoPurposeRomWrite);
  return awaitInfo(session, status);
}

}  // namespace

// Compiles the project for the attached unit and captures its command stream to learn the exact
// size. It then checks the flash for room, erasing first only with --erase, writes the ROM, and
// reports the flash use read back afterwards.
int writeCommand(const UnitOptions& options) {
  int status = 0;
  std::unique_ptr<device::UnitSession> session = openSession(options, status);
  if (!session) return status;
  std::optional<device::InfoOutcome> info = awaitInfo(*session, status);
  if (!info) return status;
  if (info->askStopRunningUnit) session->answerStopRunningUnit(true);
  std::unique_ptr<PreparedRun> prepared = prepareProject(options, info->reply.info, info->reply.exId, status);
  if (!prepared) return status;
  device::DeviceRunRequest request = prepared->request();

  // The stream's size, counted exactly rather than from the last run.
  Result<std::vector<std::string>> stream = session->captureCommandFile(request);
  if (!stream) return failure(stream.status().message());
  // The size checked for room is the frames' total plus 8 characters.
  const long size = streamSize(*stream) + 8;

  info = romInfo(*session, status);
  if (!info) return status;
  // Without room, the command fails unless --erase was given. After erasing, the information is
  // asked for again, and the check must pass on those new figures.
  if (!device::romHasRoom(size, info->reply.flash)) {
    if (!options.erase) {
      return failure("the unit's flash has no room for the program (" + std::to_string(size) + " characters, " +
                     std::to_string(info->reply.flash.freeCmd) + " bytes free); --erase erases it first");
    }
    std::fprintf(stderr, "orvexs-cli: erasing the unit's flash\n");
    // The erase steps depend on the unit's flash map. Each step's wait follows its frame before
    // the next frame is sent.
    for (const device::EraseStep& step : device::eraseSteps(session->deviceInfo().oldFlashMap)) {
      if (Status sent = session->sendCommand(step.frame); !sent) return failure(sent.message());
      sleepMs(step.waitMs);
    }
    info = romInfo(*session, status);
    if (!info) return status;
    if (!device::romHasRoom(size, info->reply.flash)) {
      return failure("the unit's flash has no room for the program even after erasing (" +
                     std::to_string(info->reply.flash.freeCmd) + " bytes free)");
    }
  }
  if (Status written = session->writeRom(request); !written) return failure(written.message());
  // Asks for the information again after the write, so the used and free figures printed are the
  // unit's own.
  session->requestInfo(device::kInfoPurposeShow);
  info = awaitInfo(*session, status);
  session->closeUnit();
  if (!info) return status;
  std::printf("ROM write done: %ld characters stored; command area %lld bytes used, %lld free\n", size,
              static_cast<long long>(info->reply.flash.usedCmd), static_cast<long long>(info->reply.flash.freeCmd));
  return 0;
}

int standAloneCommand(const UnitOptions& options) {
  int status = 0;
  std::unique_ptr<device::UnitSession> session = openSession(options, status);
  if (!session) return status;
  std::optional<device::InfoOutcome> info = awaitInfo(*session, status);
  if (!info) return status;
  const bool on = options.positional.front() == "on";
  // The caption of the opposite state makes the toggle send what was asked.
  session->toggleStandAlone(on ? device::kStdAloneEnableCaption : device::kStdAloneDisableCaption);
  session->requestInfo(device::kInfoPurposeShow);
  info = awaitInfo(*session, status);
  session->closeUnit();
  if (!info) return status;
  std::printf("stdAlone=%d\n", info->reply.stdAlone);
  // The setting is checked against the unit's reply. A mismatch exits with status 1 even though
  // stdAlone was printed.
  if (info->reply.stdAlone != (on ? 1 : 0)) return failure("the unit did not take the stand-alone setting");
  return 0;
}

int commandFileCommand(const UnitOptions& options) {
  // The unit, when there is one, decides what the program is compiled for;
  // without one the file is made for a unit without extensions.
  device::DeviceInfo device;
  // Without a unit, device stays default-constructed and exId stays 0.
  unsigned exId = 0;
  Result<device::UnitChoice> choice = device::chooseUnitFromEnvironment(options.unit);
  if (!choice) return usageError(choice.status().message());
  device::UnitSession session(device::makeUnitLink(*choice), {});
  int status = 0;
  // Only when the open finds a unit is its information reply awaited. A failure there ends the
  // command with that status.
  if (session.openUnit().unitPresent) {
    const std::optional<device::InfoOutcome> info = awaitInfo(session, status);
    if (!info) return status;
    device = info->reply.info;
    exId = info->reply.exId;
  } else {
    std::fprintf(stderr, "orvexs-cli: no unit on %s: the command file is made for a unit without extensions\n",
                 choice->describe().c_str());
  }
  std::unique_ptr<PreparedRun> prepared = prepareProject(options, device, exId, status);
  if (!prepared) return status;
  Result<std::vector<std::string>> lines = session.captureCommandFile(prepared->request());
  session.closeUnit();
  if (!lines) return failure(lines.status().message());
  // Without -o, the file gets the command file name from the device code.
  const std::string path = options.output.value_or(device::kCommandFileName);
  if (Status written = device::writeCommandFile(path, *lines); !written) {
    std::fprintf(stderr, "orvexs-cli: cannot write %s: %s\n", path.c_str(), written.message().c_str());
    // A file that cannot be written gives status 2, as other file problems do.
    return 2;
  }
  std::error_code error;
  // The absolute path is printed when it can be made; otherwise the path as given.
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  std::printf("%s (%zu frames)\n", error ? path.c_str() : full.string().c_str(), lines->size());
  return 0;
}

}  // namespace orvex::cli
