/*
 * Turns a Status into text: each error kind puts its own lowercase label before the message, and
 * Ok gives "ok" whatever message it holds.
 */
#include "base/status.h"

namespace orvex {

std::string Status::toString() const {
  switch (kind_) {
    case StatusKind::Ok: return "ok";
    case StatusKind::NotFound: return "not found: " + message_;
    case StatusKind::IoError: return "i/o error: " + message_;
    case StatusKind::BadData: return "bad data: " + message_;
    case StatusKind::Unsupported: return "unsupported: " + message_;
    case StatusKind::Cancelled: return "cancelled: " + message_;
    case StatusKind::TooLarge: return "too large: " + message_;
    case StatusKind::Internal: return "internal error: " + message_;
  }
  // Reached only for a value outside the listed kinds, such as one cast from an integer; it
  // returns the bare message.
  return message_;
}

}  // namespace orvex
