// The handlers of the operation table, paired with their numbers so a row
// in the wrong place fails the build instead of running the wrong handler.
#include "engine/operations.h"

#include "engine/op_handlers.h"

namespace orvex::engine {

namespace {

// A row carries its own operation number only so that handlersInOrder can check it against the
// row's position; buildTable keeps only the handler.
struct HandlerRow {
  OperationNumber number;
  OpHandler handler;
};

// The table must hold exactly kOperationCount rows. More rows fail to compile as too many
// initializers. Fewer leave value-initialized rows with number 0, and these fail the order check
// at their index. Several numbers share a handler: unitIo serves the eight I/O rows and biquad the
// five filter rows.
constexpr std::array<HandlerRow, kOperationCount> kHandlers = {{
    {opAdd,        ops::add},
    {opSub,        ops::sub},
    {opMul,        ops::mul},
    {opDiv,        ops::div},
    {opGt,         ops::gt},
    {opLt,         ops::lt},
    {opGe,         ops::ge},
    {opLe,         ops::le},
    {opEq,         ops::eq},
    {opNe,         ops::ne},
    {opLAnd,       ops::logicalAnd},
    {opLOr,        ops::logicalOr},
    {opNot,        ops::logicalNot},
    {opAnd,        ops::bitAnd},
    {opOr,         ops::bitOr},
    {opXor,        ops::bitXor},
    {opMod,        ops::mod},
    {opInt,        ops::floorOp},
    {opSqrt,       ops::sqrtOp},
    {opExp,        ops::expOp},
    {opPow,        ops::powOp},
    {opLog,        ops::logOp},
    {opLog10,      ops::log10Op},
    {opSin,        ops::sinOp},
    {opCos,        ops::cosOp},
    {opTan,        ops::tanOp},
    {opAsin,       ops::asinOp},
    {opAcos,       ops::acosOp},
    {opAtan,       ops::atanOp},
    {opAtan2,      ops::atan2Op},
    {opSinh,       ops::sinhOp},
    {opCosh,       ops::coshOp},
    {opTanh,       ops::tanhOp},
    {opAin,        ops::unitIo},
    {opAout,       ops::unitIo},
    {opDin,        ops::unitIo},
    {opDout,       ops::unitIo},
    {opBin,        ops::unitIo},
    {opBout,       ops::unitIo},
    {opXin,        ops::unitIo},
    {opXout,       ops::unitIo},
    {opCurrTime,   ops::currTime},
    {opPulse,      ops::pulse},
    {opRandom,     ops::random},
    {opGauss,      ops::gauss},
    {opWSin,       ops::wSin},
    {opWSqr,       ops::wSqr},
    {opWTri,       ops::wTri},
    {opWSaw,       ops::wSaw},
    {opWPwm,       ops::wPwm},
    {opWUdef,      ops::wUdef},
    {opHysteresis, ops::hysteresis},
    {opIntegral,   ops::integral},
    {opLag1,       ops::lag1},
    {opDeriv,      ops::deriv},
    {opLeadLag,    ops::leadLag},
    {opPi,         ops::pi},
    {opPid,        ops::pid},
    {opBqLpf,      ops::biquad},
    {opBqHpf,      ops::biquad},
    {opBqBpf,      ops::biquad},
    {opBqBef,      ops::biquad},
    {opBqApf,      ops::biquad},
    {opIir,        ops::iir},
    {opFir,        ops::fir},
    {opCic,        ops::cic},
    {opDelay,      ops::delay},
    {opPolyLine,   ops::polyLine},
    {opStepLine,   ops::stepLine},
    {opAverage,    ops::average},
    {opTrigger,    ops::trigger},
    {opLimit,      ops::limit},
    {opMulMatV,    ops::mulMatV},
    {opPutState,   ops::putState},
    {opGetState,   ops::getState},
    {opAbs,        ops::absOp},
    {opFft,        ops::fft},
    {opFin,        ops::fin},
}};

// Runs at compile time over every row and requires row i to carry number i. A missing, duplicated
// or swapped row therefore stops the build at the static_assert below.
constexpr bool handlersInOrder() {
  for (std::size_t i = 0; i < kHandlers.size(); ++i) {
    if (kHandlers[i].number != i) return false;
  }
  return true;
}
static_assert(handlersInOrder(), "handler row n must be operation n");

// Pairs instruction-set row i with handler i. This is correct because handlersInOrder has proven
// that row i is operation i. It also depends on isa::kOperationSet being ordered by number, since
// kOperations[n].number comes from that table.
constexpr std::array<Operation, kOperationCount> buildTable() {
  std::array<Operation, kOperationCount> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = Operation{isa::kOperationSet[i], kHandlers[i].handler};
  }
  return table;
}

}  // namespace

// Each entry copies the OperationInfo fields of its instruction-set row and adds the handler; this
// is the object operations.h declares extern.
const std::array<Operation, kOperationCount> kOperations = buildTable();

}  // namespace orvex::engine
