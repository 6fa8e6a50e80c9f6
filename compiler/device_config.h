// The set-up of the extension interface board attached to the unit, built
// from the program's `xType` string and the board the unit reports (exId).
// The result is the argument of the "d" frame, or a text that says why no
// set-up could be made; nothing here talks to the unit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compiler/compile_result.h"

namespace orvex::compiler {

// The analogue input set-up of the "a" frame as the program gives it.
struct AnalogueSetup {
  int adRange = 1;  // 5 when the program sets adRange to exactly 5
  int adOS = 0;     // adOS truncated, when it lies within 0..6
};
AnalogueSetup analogueSetup(const CompileResult& program);

struct DeviceConfig {
  std::string text;                // the "d" argument, or the failure text
  std::string frame;               // "#" + length in two digits + "d" + text
  std::vector<std::string> notes;  // lines for MemoErr that do not stop the run

  // The text reports a failure: it contains "error", or it is one of the
  // board B030's bare failure codes "-1" (wrong prefix) and "-3" (counter digit).
  bool failed() const;
  // What MemoErr shows for a failure; the two bare codes get words.
  std::string failureMessage() const;
};

// The set-up for board exId. `symbols` is searched for `xType`.
DeviceConfig buildDeviceConfig(const SymbolList& symbols, unsigned exId, const AnalogueSetup& analogue);

// The first symbol of that name, any kind; -1 when there is none.
int findSymbol(const SymbolList& symbols, std::string_view name);

// A PWM field of the cleaned xType text: `position` is 1-based (the opening
// quote is position 1), `length` 6 or 7. A field that is just "0" (or the
// string's end) gives field "0" and number 0.
struct ConfigField {
  bool ok = false;
  std::string field;
  int number = 0;
};
ConfigField parseField(std::string_view text, int position, int length);

}  // namespace orvex::compiler
