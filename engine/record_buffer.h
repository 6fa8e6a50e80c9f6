// The record buffer: one block of single-precision cells that a simulation
// run (or the receive thread, for a unit recording) fills row after row and
// the curve window reads in place. The simulator window owns it for the life
// of the program; it is replaced only when a larger one is needed, so a
// recording never sees its block move.
//
// A row has one cell per recorded signal and one more cell: a simulation
// leaves it alone, a unit recording puts the duty and the cycle stamp there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvex::engine {

constexpr int kMaxRecordVariables = 32;  // places in the unit's address table

class RecordBuffer {
 public:
  float* data() { return cells.get(); }
  const float* data() const { return cells.get(); }
  std::size_t capacity() const { return size; }  // cells

  // Gives the block back; the capacity becomes 0.
  void release();

  // Makes room for at least `need` cells. Keeps the block when it is large
  // enough; otherwise releases it and allocates a fresh one (contents not
  // kept). False when the allocation fails: the buffer is then empty.
  bool reserve(std::size_t need);

 private:
  std::unique_ptr<float[]> cells;
  std::size_t size = 0;
};

// Free physical memory in bytes as the kernel reports it (MemAvailable), or
// nothing when it cannot be read.
std::optional<uint64_t> freePhysicalMemory();

// All physical memory in bytes, or nothing when it cannot be read.
std::optional<uint64_t> physicalMemory();

// What one run's record buffer may take: a quarter of physical memory, so a
// mistyped record time is refused before it pushes the machine into swap.
std::optional<uint64_t> recordMemoryBudget();

// What the curve window receives about a recording: where the rows are and
// how to read them. Neither this nor the window owns the cells.
struct RecordingDescription {
  const float* buffer = nullptr;     // first row
  int columns = 0;                   // cells per row: recorded signals + 1
  float timeStep = 0.0f;             // seconds between rows (thin x dt)
  float recordTime = 0.0f;           // seconds of the full time axis
  int recordLength = 0;              // rows the recording was laid out for (dots)
  int available = 0;                 // rows filled, never more than recordLength
  std::string title;                 // "シミュレーション結果" or "運転履歴モニタ"
  std::vector<std::string> names;    // recorded signals, in column order
  bool simulation = true;            // a unit recording has the duty and stamp column
};

}  // namespace orvex::engine
