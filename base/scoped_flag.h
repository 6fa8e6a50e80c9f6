// A flag set for the length of a scope: the editors' change tracking while a
// handler rewrites text itself, a list's "being filled" state while checks
// are set by code. The end of the scope, an early return or an exception
// alike, leaves the flag as the guard says.
#pragma once

namespace orvex::base {

class ScopedFlag {
 public:
  // `flag` reads `during` inside the scope and its earlier value after it.
  ScopedFlag(bool& flag, bool during) : ScopedFlag(flag, during, flag) {}
  // `flag` reads `during` inside the scope and `after` after it.
  ScopedFlag(bool& flag, bool during, bool after) : flag(flag), after(after) { flag = during; }
  ~ScopedFlag() { flag = after; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag;
  bool after;
};

}  // namespace orvex::base
