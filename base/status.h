// Results of operations that can fail for reasons outside the program:
// files, settings, the USB link. Source errors are not Status values; the
// compiler reports them as message lines.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace orvex {

// TooLarge: the work would exceed a limit (memory, a counter) the user can change.
enum class StatusKind { Ok, NotFound, IoError, BadData, Unsupported, Cancelled, TooLarge, Internal };

class Status {
 public:
  Status() = default;
  static Status ok() { return Status(); }
  static Status error(StatusKind kind, std::string message) { return Status(kind, std::move(message)); }

  bool isOk() const { return kind_ == StatusKind::Ok; }
  explicit operator bool() const { return isOk(); }
  StatusKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  std::string toString() const;

 private:
  Status(StatusKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  StatusKind kind_ = StatusKind::Ok;
  std::string message_;
};

// A value or the Status that explains why there is none.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}           // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {}   // NOLINT: implicit by design

  bool isOk() const { return value_.has_value(); }
  explicit operator bool() const { return isOk(); }
  const Status& status() const { return status_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace orvex
