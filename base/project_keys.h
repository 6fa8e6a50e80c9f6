// The keys of the project file, named once, and the one reader and writer of
// its parameter lines. A key is searched as a substring (GetLineValue), so a
// mistyped literal would silently add a line; every reader and writer takes
// the key from here instead.
//
// Line kinds: "#key=value" settings, "$name" pages, "@name=value,lower,upper"
// parameters, "&k=a,b," graphs; anything else is kept as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/project_model.h"

namespace orvex::base {

namespace projectkey {

// Window placement, written by a save, read when a project is opened.
inline constexpr std::string_view kTopMain = "#topMain=";
inline constexpr std::string_view kLeftMain = "#leftMain=";
inline constexpr std::string_view kHeightMain = "#heightMain=";
inline constexpr std::string_view kWidthMain = "#widthMain=";
inline constexpr std::string_view kTopSim = "#topSim=";
inline constexpr std::string_view kLeftSim = "#leftSim=";
inline constexpr std::string_view kHeightSim = "#heightSim=";
inline constexpr std::string_view kWidthSim = "#widthSim=";
inline constexpr std::string_view kTopCurve = "#topCurve=";
inline constexpr std::string_view kLeftCurve = "#leftCurve=";
inline constexpr std::string_view kHeightCurve = "#heightCurve=";
inline constexpr std::string_view kWidthCurve = "#widthCurve=";

// The simulator window's panels.
inline constexpr std::string_view kWidthCon = "#widthCon=";
inline constexpr std::string_view kPosSplit = "#posSplit=";
inline constexpr std::string_view kPosSplitC = "#posSplitC=";
inline constexpr std::string_view kPosVar = "#posVar=";
inline constexpr std::string_view kViewTrack = "#viewTrack=";
inline constexpr std::string_view kViewSim = "#viewSim=";

// Run settings and the adjusted parameter.
inline constexpr std::string_view kDtMsec = "#dtMsec=";
inline constexpr std::string_view kThin = "#thin=";
inline constexpr std::string_view kRecTime = "#recTime=";
inline constexpr std::string_view kConChk = "#conChk=";

// Written into every new project and carried along; nothing reads them.
inline constexpr std::string_view kTStop = "#tStop=";
inline constexpr std::string_view kTDisp = "#tDisp=";
inline constexpr std::string_view kTRec = "#tRec=";

// Line prefixes of the other kinds.
inline constexpr std::string_view kPagePrefix = "$";
inline constexpr std::string_view kParameterPrefix = "@";
inline constexpr std::string_view kGraphPrefix = "&";
// The curve window's vertical axis of graph k: "#yAxis" + k + "=lower,upper,grid".
inline constexpr std::string_view kYAxisPrefix = "#yAxis";

}  // namespace projectkey

// --- parameter lines: "@name=value,lower,upper" ----------------------------

// What a parameter seen for the first time gets.
inline constexpr std::string_view kNewParameterFields = "0.0,0.0,1.0";

// The value part of a parameter line split at its commas: the value up to
// the first ",", the lower bound up to the second, the upper bound the rest
// (further commas included). A bound the text does not reach is absent.
struct ParameterFields {
  std::string value;
  std::optional<std::string> lower;
  std::optional<std::string> upper;
};
ParameterFields SplitParameterFields(std::string_view text);

// "value,lower,upper", the value part a parameter line is written with.
std::string JoinParameterFields(std::string_view value, std::string_view lower, std::string_view upper);

// The key of a parameter's line: "@" + name + "=".
std::string ParameterKey(std::string_view name);

// The parameter a line is for: the text between a leading "@" and the first
// "=", or nothing when the line is no parameter line (or names none).
std::optional<std::string> ParameterLineName(std::string_view line);

// The parameters the lines hold a line for, in line order, each once.
std::vector<std::string> ParameterNames(const ProjectLines& lines);

// Removes the parameter lines of names not in `parameters` (the compiled
// program's), so a parameter that no longer occurs (a typo since corrected)
// is not carried in the project forever. Other lines keep their places.
void RemoveParameterLinesExcept(ProjectLines& lines, const std::vector<std::string>& parameters);

// --- graph lines: "&k=a,b," ------------------------------------------------

// The key of graph line k (0..9): "&" + k + "=".
std::string GraphKey(int k);

// The signal list of a graph line (the text after "&k=", k one digit), or
// nothing when the line is no graph line.
std::optional<std::string_view> GraphLineValue(std::string_view line);

}  // namespace orvex::base
