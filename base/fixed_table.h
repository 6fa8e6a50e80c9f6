// A table of fixed capacity with a count: the program's tokens, symbols and
// cells have hard limits shared with the unit, and the resource report reads
// them from here.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace orvex {

template <typename T, std::size_t N>
class FixedTable {
 public:
  static constexpr std::size_t kCapacity = N;

  // The whole capacity is reserved at the first push, so entries never move
  // (references into the table stay good while it grows), but only the
  // entries in use are ever built: a small program's compile does not
  // construct and tear down thousands of empty ones.
  FixedTable() = default;
  FixedTable(const FixedTable& other) { *this = other; }
  FixedTable& operator=(const FixedTable& other) {
    if (this != &other) {
      items_.clear();
      if (!other.items_.empty()) items_.reserve(N);
      items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    }
    return *this;
  }
  FixedTable(FixedTable&&) noexcept = default;
  FixedTable& operator=(FixedTable&&) noexcept = default;

  // Appends; false (and nothing stored) when the table is full.
  bool push(const T& item) {
    if (items_.size() >= N) return false;
    if (items_.capacity() < N) items_.reserve(N);
    items_.push_back(item);
    return true;
  }
  void clear() { items_.clear(); }
  // REQUIRES: n <= count()
  void truncate(std::size_t n) {
    assert(n <= items_.size());
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(n), items_.end());
  }
  std::size_t count() const { return items_.size(); }
  bool full() const { return items_.size() >= N; }
  bool empty() const { return items_.empty(); }

  T& operator[](std::size_t i) {
    assert(i < items_.size());
    return items_[i];
  }
  const T& operator[](std::size_t i) const {
    assert(i < items_.size());
    return items_[i];
  }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + items_.size(); }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + items_.size(); }

 private:
  std::vector<T> items_;  // never more than N
};

}  // namespace orvex
