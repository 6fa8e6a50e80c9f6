#include "engine/machine.h"

#include <cstdio>

namespace orvex::engine {

void FinInput::clear() {
  slotOfColumn.fill(-1);
  columnOfSlot.fill(-1);
  values.fill(0.0f);
  slots = 0;
}

int FinInput::addColumn(int column) {
  if (column < 0 || column >= kColumnLimit || slots >= kSlots) return -1;
  // Each call gets its own slot, as the run counts Fin calls, not columns;
  // the column then reads from the latest slot, which holds the same field.
  slotOfColumn[static_cast<std::size_t>(column)] = static_cast<int8_t>(slots);
  columnOfSlot[static_cast<std::size_t>(slots)] = static_cast<int16_t>(column);
  return slots++;
}

Machine::Machine() = default;

bool Machine::loadCode() {
  DecodeResult decoded = decodeProgram(CodeWords, branchPad, checkEveryWord);
  if (decoded.check.fault != FaultCode::none) {
    program = Program{};
    faultCode = decoded.check.fault;
    faultAddress = decoded.check.address;
    return false;
  }
  program = std::move(decoded.program);
  faultCode = FaultCode::none;
  faultAddress = 0;
  return true;
}

void Machine::clearRunState() {
  stepCount = 0;
  timeCell = 0.0f;
  SignalTable.fill(0.0f);
  InternalTable.fill(0.0f);
  EvalStack.fill(0.0f);
  fftScratch.fill(0.0f);
  faultCode = FaultCode::none;
  faultAddress = 0;
  evalDepth = 0;
}

uint32_t Machine::nextRandom() {
  randomState = randomState * 22695477u + 1u;
  return (randomState >> 16) & 0x7FFFu;
}

namespace {

const char* faultText(FaultCode code) {
  switch (code) {
    case FaultCode::none: return "";
    case FaultCode::noCode: return "実行コードが準備されていません";
    case FaultCode::noEndMark: return "実行コードに終端がありません";
    case FaultCode::tooManyWords: return "実行コードが8192語を超えています";
    case FaultCode::unknownOperation: return "未定義の命令があります";
    case FaultCode::missingOperand: return "命令の内部変数番号がありません";
    case FaultCode::operandOutOfTable: return "関数の内部変数が範囲を超えています";
    case FaultCode::branchOutsideCode: return "分岐先が実行コードの外にあります";
    case FaultCode::branchIntoOperand: return "分岐先が命令の途中を指しています";
    case FaultCode::stackOverflow: return "演算スタックがあふれました（255個を超えました）";
    case FaultCode::stackUnderflow: return "演算スタックが空のまま値を取り出そうとしました";
    case FaultCode::modByZero: return "剰余演算 % で0による除算が発生しました";
    case FaultCode::blockIndexOutOfTable: return "関数の内部変数またはテーブルの番号が範囲を超えています";
    case FaultCode::finColumnMissing: return "関数 Fin の列にデータがありません";
    case FaultCode::fftSize: return "関数 fft のサイズは64, 128, 256, 512のいずれかです";
    case FaultCode::endlessLoop: return "1ステップ内の繰り返しが多すぎます（無限ループのおそれがあります）";
  }
  return "";
}

}  // namespace

std::string Machine::faultMessage() const {
  if (faultCode == FaultCode::none) return {};
  char where[48];
  std::snprintf(where, sizeof where, "実行時エラー ＠%04X", static_cast<unsigned>(faultAddress));
  std::string message = where;
  if (faultAddress >= 0 && static_cast<std::size_t>(faultAddress) < CodeWords.size() &&
      faultCode != FaultCode::noCode) {
    message += " " + codeWordText(CodeWords[static_cast<std::size_t>(faultAddress)]);
  }
  return message + "：" + faultText(faultCode);
}

}  // namespace orvex::engine
