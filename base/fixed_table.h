// A table of fixed capacity with a count: the program's tokens, symbols and
// cells have hard limits shared with the unit, and the resource report reads
// them from here.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <memory>

namespace orvex {

template <typename T, std::size_t N>
class FixedTable {
 public:
  static constexpr std::size_t kCapacity = N;

  FixedTable() : items_(std::make_unique<std::array<T, N>>()) {}
  FixedTable(const FixedTable& other) : items_(std::make_unique<std::array<T, N>>(*other.items_)), count_(other.count_) {}
  FixedTable& operator=(const FixedTable& other) {
    if (this != &other) {
      *items_ = *other.items_;
      count_ = other.count_;
    }
    return *this;
  }
  FixedTable(FixedTable&&) noexcept = default;
  FixedTable& operator=(FixedTable&&) noexcept = default;

  // Appends; false (and nothing stored) when the table is full.
  bool push(const T& item) {
    if (count_ >= N) return false;
    (*items_)[count_++] = item;
    return true;
  }
  void clear() { count_ = 0; }
  // REQUIRES: n <= count()
  void truncate(std::size_t n) {
    assert(n <= count_);
    count_ = n;
  }
  std::size_t count() const { return count_; }
  bool full() const { return count_ >= N; }
  bool empty() const { return count_ == 0; }

  T& operator[](std::size_t i) {
    assert(i < count_);
    return (*items_)[i];
  }
  const T& operator[](std::size_t i) const {
    assert(i < count_);
    return (*items_)[i];
  }
  T* begin() { return items_->data(); }
  T* end() { return items_->data() + count_; }
  const T* begin() const { return items_->data(); }
  const T* end() const { return items_->data() + count_; }

 private:
  std::unique_ptr<std::array<T, N>> items_;  // on the heap: tables are large
  std::size_t count_ = 0;
};

}  // namespace orvex
