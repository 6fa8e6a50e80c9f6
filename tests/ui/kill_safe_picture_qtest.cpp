// A picture export killed at any moment leaves the file as it was or as it
// was going to be, byte for byte: the curve window's PNG and SVG and
// orvexs-cli's --png and --svg all end in the same writer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/base/kill_harness.h"
#include "tests/ui/test_recording.h"
#include "ui/curve_export.h"

namespace orvex::ui {
namespace {

// Two runs that differ in every sample, so the pictures differ too.
testing::Recording run(int which) {
  testing::Recording recording({"u", "y"}, 2000, 2.0);
  for (int r = 0; r < 2000; ++r) {
    recording.at(r, 0) = static_cast<float>(std::sin(0.01 * r * (which + 1)));
    recording.at(r, 1) = static_cast<float>((r % 173) * (which ? -0.02 : 0.03));
  }
  return recording;
}

TEST(KillSafeExport, PicturesAreOldOrNewAfterSigkill) {
  const testing::Recording runs[2] = {run(0), run(1)};
  const std::vector<std::vector<std::string>> graphs = {{"u"}, {"y"}};
  for (const PictureFormat format : {PictureFormat::png, PictureFormat::svg}) {
    const bool png = format == PictureFormat::png;
    SCOPED_TRACE(png ? "png" : "svg");
    const orvex::testing::ScratchFolder folder(png ? "orvex_kill_png" : "orvex_kill_svg");
    const std::string path = (folder.path / (png ? "curves.png" : "curves.svg")).string();
    PictureOptions options;
    options.width = 640;
    options.height = 400;
    options.grid = true;
    orvex::testing::KillPlan plan;
    plan.save = [&](int which) {
      return writeCurvePicture(runs[which].description, graphs, path, format, options).empty();
    };
    plan.rounds = 150;
    plan.limit = std::chrono::milliseconds(3000);
    const orvex::testing::KillTally tally = orvex::testing::killWhileSaving(folder.path, plan);
    EXPECT_GE(tally.kills, 20);
    EXPECT_GT(tally.cutShort, 0) << "no kill landed inside a write";
  }
}

}  // namespace
}  // namespace orvex::ui
