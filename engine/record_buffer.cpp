/*
 * Holds the record buffer's single heap block and reads the machine's memory sizes on Linux, from
 * /proc/meminfo and sysinfo; recordMemoryBudget is a quarter of total RAM.
 */
#include "engine/record_buffer.h"

#include <sys/sysinfo.h>

#include <fstream>
#include <new>
#include <sstream>

namespace orvex::engine {

void RecordBuffer::release() {
  cells.reset();
  size = 0;
}

bool RecordBuffer::reserve(std::size_t need) {
  if (need <= size) return true;
  // Releasing before allocating means the old and new blocks are never held at once; a failed
  // allocation therefore leaves the buffer empty rather than at its old size.
  release();
  cells.reset(new (std::nothrow) float[need]);
  if (!cells) return false;
  size = need;
  return true;
}

std::optional<uint64_t> freePhysicalMemory() {
  // MemAvailable counts what can be had without swapping, caches included;
  // MemFree alone would call a busy machine full.
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    uint64_t kilobytes = 0;
    // The field is in kB: "MemAvailable: 2048000 kB" gives 2,097,152,000 bytes.
    if (fields >> kilobytes) return kilobytes * 1024u;
  }
  // Without a readable MemAvailable line, sysinfo's freeram times mem_unit is used instead.
  struct sysinfo info {};
  if (sysinfo(&info) == 0) return static_cast<uint64_t>(info.freeram) * info.mem_unit;
  return std::nullopt;
}

std::optional<uint64_t> physicalMemory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0 || info.totalram == 0) return std::nullopt;
  return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

std::optional<uint64_t> recordMemoryBudget() {
  const std::optional<uint64_t> total = physicalMemory();
  if (!total) return std::nullopt;
  return *total / 4;
}

}  // namespace orvex::engine
