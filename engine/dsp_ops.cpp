// The blocks whose work grows with their size: biquads and their design,
// the IIR cascade and the FIR filter, matrix times vector and the FFT.
// The filters run in direct form II on single-precision cells; the state w
// is rounded to single precision before it is used again, as the unit does.
// mulMatV and fft write SignalTable directly; their positions come from the
// program and the run preparation and are tested against the table.
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/biquad.h"
#include "engine/block_steps.h"
#include "engine/cell.h"
#include "engine/machine.h"
#include "engine/op_handlers.h"

namespace orvex::engine {

BiquadCoefficients designBiquadCoefficients(int kind, double dt, double omega, double zeta) {
  const double k = 1.0 / std::tan(0.5 * dt * omega);
  const double k2 = k * k;
  const double g = 1.0 / (k2 + 2.0 * zeta * k + 1.0);
  double b0 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;
  switch (kind) {
    case opBqLpf:
      b0 = g;
      b1 = 2.0 * g;
      b2 = g;
      break;
    case opBqHpf:
      b0 = (k + 2.0 * zeta) * k * g;
      b1 = -2.0 * k2 * g;
      b2 = (k - 2.0 * zeta) * k * g;
      break;
    case opBqBpf:
      b0 = 2.0 * zeta * k * g;
      b1 = 0.0;
      b2 = -2.0 * zeta * k * g;
      break;
    case opBqBef:
      b0 = (1.0 + k2) * g;
      b1 = 2.0 * (1.0 - k2) * g;
      b2 = (1.0 + k2) * g;
      break;
    case opBqApf:
      b0 = (k * (k - 2.0 * zeta) + 1.0) * g;
      b1 = 2.0 * (1.0 - k2) * g;
      b2 = (k * (k + 2.0 * zeta) + 1.0) * g;
      break;
    default:
      return {};
  }
  BiquadCoefficients c;
  c.a1 = static_cast<float>(2.0 * g * (k2 - 1.0));
  c.a2 = static_cast<float>(g * (2.0 * zeta * k - k2 - 1.0));
  c.b0 = static_cast<float>(b0);
  c.b1 = static_cast<float>(b1);
  c.b2 = static_cast<float>(b2);
  return c;
}

bool designBiquad(Machine& machine, int kind, int freqCell, int dampCell, int base) {
  if (kind < kFirstBiquad || kind > kLastBiquad) return false;
  if (!cellsInTable(freqCell, 1) || !cellsInTable(dampCell, 1) || !cellsInTable(base, 5)) return false;
  const BiquadCoefficients c =
      designBiquadCoefficients(kind, machine.dt, machine.ConstTable[static_cast<std::size_t>(freqCell)],
                               machine.ConstTable[static_cast<std::size_t>(dampCell)]);
  float* const S = machine.InternalTable.data() + base;
  S[0] = c.a1;
  S[1] = c.a2;
  S[2] = c.b0;
  S[3] = c.b1;
  S[4] = c.b2;
  return true;
}

namespace ops {

// In simulation only the input is on the stack: the converter dropped the
// frequency and damping pushes, whose coefficients sit in S[n..n+4].
float* biquad(Machine& machine, float* top, uint32_t n) {
  *top = steps::biquad(machine.InternalTable.data() + n, *top);
  return top;
}

float* iir(Machine& machine, float* top, uint32_t n) {
  if (!steps::iir(machine.InternalTable.data(), machine.ConstTable.data(), n, top[-1], top[0], top[-1])) {
    return raiseFault(machine, FaultCode::blockIndexOutOfTable);
  }
  return top - 1;
}

float* fir(Machine& machine, float* top, uint32_t n) {
  if (!steps::fir(machine.InternalTable.data(), machine.ConstTable.data(), n, top[-1], top[0], top[-1])) {
    return raiseFault(machine, FaultCode::blockIndexOutOfTable);
  }
  return top - 1;
}

namespace {

constexpr int kLargestFft = 512;

// Twiddle factors of the 512-point transform in single precision; a smaller
// transform of size N uses every (512 / N)-th entry, which is exactly the
// value cos(2 pi k / N) rounded, since the scaling by a power of two is exact.
struct Twiddles {
  std::array<float, kLargestFft / 2> cosine{};
  std::array<float, kLargestFft / 2> sine{};
};

const Twiddles& twiddles() {
  static const Twiddles table = [] {
    Twiddles t;
    for (int k = 0; k < kLargestFft / 2; ++k) {
      const double angle = 2.0 * std::numbers::pi * k / kLargestFft;
      t.cosine[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(angle));
      t.sine[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(angle));
    }
    return t;
  }();
  return table;
}

int bitReverse(int i, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

}  // namespace

// Accumulates into the output cells themselves, as the unit does, so an
// output array that overlaps the input sees its own partial sums.
float* mulMatV(Machine& machine, float* top, uint32_t n) {
  const float* const S = machine.InternalTable.data();
  const int64_t rows = truncToInt(top[-1]);
  const int64_t columns = truncToInt(top[0]);
  const int64_t matrix = cellInt(S[n]);
  const int64_t input = cellInt(S[n + 1]);
  const int64_t output = cellInt(S[n + 2]);
  if (rows > 0) {
    const bool fits = columns >= 0 && cellsInTable(output, rows) &&
                      (columns == 0 || (cellsInTable(input, columns) && cellsInTable(matrix, rows * columns)));
    if (!fits) return raiseFault(machine, FaultCode::blockIndexOutOfTable);
    float* const V = machine.SignalTable.data();
    const float* const C = machine.ConstTable.data();
    for (int64_t i = 0; i < rows; ++i) {
      float& out = V[output + i];
      out = 0.0f;
      for (int64_t j = 0; j < columns; ++j) out = out + C[matrix + i * columns + j] * V[input + j];
    }
  }
  return top - 4;
}

// In-place radix-2 decimation in frequency over V[a .. a+N-1] with the
// imaginary parts in the scratch area; afterwards V[a .. a+N/2-1] hold the
// real and V[a+N/2 .. a+N-1] the imaginary parts of bins 0 .. N/2-1.
float* fft(Machine& machine, float* top, uint32_t) {
  const int64_t position = truncToInt(top[-1]);
  const int32_t size = truncToInt(top[0]);
  int bits = 0;
  switch (size) {
    case 64: bits = 6; break;
    case 128: bits = 7; break;
    case 256: bits = 8; break;
    case 512: bits = 9; break;
    default: return raiseFault(machine, FaultCode::fftSize);
  }
  if (!cellsInTable(position, size)) return raiseFault(machine, FaultCode::blockIndexOutOfTable);
  float* const re = machine.SignalTable.data() + position;
  float* const im = machine.fftScratch.data();
  for (int i = 0; i < size; ++i) im[i] = 0.0f;

  const Twiddles& w = twiddles();
  const int tableStep = kLargestFft / size;
  for (int half = size / 2, stride = 1; stride < size; half /= 2, stride *= 2) {
    for (int group = 0; group < size; group += 2 * half) {
      for (int i = group; i < group + half; ++i) {
        const int k = (i - group) * stride * tableStep;
        const float c = w.cosine[static_cast<std::size_t>(k)];
        const float s = w.sine[static_cast<std::size_t>(k)];
        const float a = re[i] + re[i + half];
        const float b = im[i] + im[i + half];
        const float dr = re[i] - re[i + half];
        const float di = im[i] - im[i + half];
        re[i] = a;
        im[i] = b;
        re[i + half] = dr * c + di * s;
        im[i + half] = di * c - dr * s;
      }
    }
  }
  // Only the lower half is put in order: the upper half of V then receives
  // the imaginary parts.
  for (int i = 0; i < size / 2; ++i) {
    const int r = bitReverse(i, bits);
    if (r > i) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
  for (int i = 0; i < size / 2; ++i) re[size / 2 + i] = im[i];
  top[-1] = 9.26f;
  return top - 1;
}


}  // namespace ops

}  // namespace orvex::engine
