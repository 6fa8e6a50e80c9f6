// Fusing the words a compiler writes together into one instruction each:
// the argument pushes of a call with the call and the store after it, a push
// with the operator that consumes it (and the branch after a comparison), a
// push with the pop that moves it, and a push with the indexed read it feeds.
//
// The fused forms do exactly the words' work in the words' order, so results
// are unchanged; they only save dispatches. A fused run never contains a
// branch target after its first word, so no branch can land inside one.
#include <cstddef>

#include "engine/program.h"

namespace orvex::engine {

namespace {

bool isPlainPush(Kind kind) {
  return kind == Kind::pushSignal || kind == Kind::pushInternal || kind == Kind::pushConst;
}

uint16_t sourceOfPush(const Instr& push) {
  switch (push.kind) {
    case Kind::pushInternal: return sourceOf(sourceInternal, push.a);
    case Kind::pushConst: return sourceOf(sourceConst, push.a);
    default: return sourceOf(sourceSignal, push.a);
  }
}

bool isPop(Kind kind) { return kind == Kind::popSignal || kind == Kind::popInternal; }

Store storeOf(Kind pop) { return pop == Kind::popInternal ? Store::internal : Store::signal; }

// The operator with its right operand taken from a source; end when none.
Kind withSource(Kind op) {
  switch (op) {
    case Kind::add: return Kind::addSource;
    case Kind::sub: return Kind::subSource;
    case Kind::mul: return Kind::mulSource;
    case Kind::div: return Kind::divSource;
    case Kind::gt: return Kind::gtSource;
    case Kind::lt: return Kind::ltSource;
    case Kind::ge: return Kind::geSource;
    case Kind::le: return Kind::leSource;
    case Kind::eq: return Kind::eqSource;
    case Kind::ne: return Kind::neSource;
    default: return Kind::end;
  }
}

Kind withSourceAndBranch(Kind op) {
  switch (op) {
    case Kind::gt: return Kind::gtSourceBranch;
    case Kind::lt: return Kind::ltSourceBranch;
    case Kind::ge: return Kind::geSourceBranch;
    case Kind::le: return Kind::leSourceBranch;
    case Kind::eq: return Kind::eqSourceBranch;
    case Kind::ne: return Kind::neSourceBranch;
    default: return Kind::end;
  }
}

}  // namespace

bool hasTarget(Kind kind) {
  switch (kind) {
    case Kind::branch:
    case Kind::branchKeep:
    case Kind::jump:
    case Kind::jumpBack:
    case Kind::gtSourceBranch:
    case Kind::ltSourceBranch:
    case Kind::geSourceBranch:
    case Kind::leSourceBranch:
    case Kind::eqSourceBranch:
    case Kind::neSourceBranch: return true;
    default: return false;
  }
}

void fuseInstructions(Program& program) {
  const std::vector<Instr>& old = program.code;
  const std::size_t n = old.size();
  std::vector<uint8_t> isTarget(n, 0);
  for (const Instr& in : old) {
    if (hasTarget(in.kind)) isTarget[in.a] = 1;
  }
  // Whether instruction j may join a run that started before it.
  auto joinable = [&](std::size_t j) { return j < n && !isTarget[j]; };

  std::vector<Instr> fused;
  std::vector<uint16_t> sources;
  std::vector<int> newIndex(n, -1);
  std::size_t i = 0;
  while (i < n) {
    newIndex[i] = static_cast<int>(fused.size());
    const Instr& first = old[i];

    // Pushes, then a call, then maybe the pop of its result.
    std::size_t j = i;
    while (j < n && isPlainPush(old[j].kind) && (j == i || joinable(j)) && j - i < 255) ++j;
    if (j < n && old[j].kind == Kind::call && (j == i || joinable(j))) {
      Instr f = old[j];  // the call's address: only the call can fault
      f.kind = Kind::callArgs;
      f.b = static_cast<uint16_t>(sources.size());
      f.count = static_cast<uint8_t>(j - i);
      f.words = static_cast<uint8_t>(j - i + old[j].words);
      for (std::size_t k = i; k < j; ++k) sources.push_back(sourceOfPush(old[k]));
      std::size_t next = j + 1;
      if (joinable(next) && isPop(old[next].kind)) {
        f.store = storeOf(old[next].kind);
        f.c = old[next].a;
        ++f.words;
        ++next;
      }
      fused.push_back(f);
      i = next;
      continue;
    }

    // A push and the word that consumes it.
    if (isPlainPush(first.kind) && joinable(i + 1)) {
      const Instr& second = old[i + 1];
      Instr f = first;
      f.b = sourceOfPush(first);
      f.words = 2;
      const Kind branching = withSourceAndBranch(second.kind);
      if (branching != Kind::end && joinable(i + 2) && old[i + 2].kind == Kind::branch) {
        f.kind = branching;
        f.a = old[i + 2].a;
        f.words = 3;
        fused.push_back(f);
        i += 3;
        continue;
      }
      const Kind operating = withSource(second.kind);
      if (operating != Kind::end) {
        f.kind = operating;
        fused.push_back(f);
        i += 2;
        continue;
      }
      if (isPop(second.kind)) {
        f.kind = Kind::moveSource;
        f.store = storeOf(second.kind);
        f.c = second.a;
        fused.push_back(f);
        i += 2;
        continue;
      }
      if (second.kind == Kind::readIndexed) {
        f.kind = Kind::readSource;
        f.a = second.a;
        fused.push_back(f);
        i += 2;
        continue;
      }
    }

    fused.push_back(first);
    ++i;
  }

  // Targets were run starts, so each has its new index.
  for (Instr& in : fused) {
    if (hasTarget(in.kind)) in.a = static_cast<uint16_t>(newIndex[in.a]);
  }
  program.code = std::move(fused);
  program.sources = std::move(sources);
}

}  // namespace orvex::engine
