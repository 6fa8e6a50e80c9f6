#include "compiler/procedures.h"

#include <algorithm>
#include <string_view>

#include "base/i18n.h"
#include "compiler/diagnostics.h"
#include "compiler/symbol_table.h"

namespace orvex::compiler {

namespace {

bool isOneOf(std::string_view kind, std::initializer_list<std::string_view> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::string joined(const std::vector<Token>& tokens, std::size_t from, std::size_t to, std::string_view gap) {
  std::string out;
  for (std::size_t i = from; i < to && i < tokens.size(); ++i) {
    if (i > from) out += gap;
    out += tokens[i].text;
  }
  return out;
}

// The expansion works on a growable copy of the token table and writes it
// back at the end; every growth is checked against the table's capacity
// first, so the copy never holds more than the table can.
class Expander {
 public:
  Expander(CompileResult& result, const CompileInput& input) : r_(result), in_(input) {
    t_.assign(result.tokens.begin(), result.tokens.end());
  }

  int run() {
    for (Token& token : t_) token.scope = 0;
    const bool ok = expandAll();
    r_.tokens.clear();
    for (const Token& token : t_) r_.tokens.push(token);
    return ok ? 0 : -1;
  }

 private:
  struct Argument {
    std::size_t begin = 0;  // first token
    std::size_t end = 0;    // one past the last token
  };

  bool expandAll() {
    if (!collect()) return false;
    traceTable();
    if (entries_.size() == 1) return true;
    if (!checkCalls()) return false;
    for (std::size_t k = 1; k < entries_.size(); ++k) {
      if (!expandEntry(k)) return false;
    }
    if (!expandEntry(0)) return false;
    removeDefinitions();
    return checkMainLeft();
  }

  bool fail(int number, int32_t lineCode, const std::string& message) {
    reportError(r_, in_, number, lineCode, message);
    return false;
  }

  std::size_t count() const { return t_.size(); }
  const std::string& kindAt(std::size_t i) const {
    static const std::string kNone;
    return i < t_.size() ? t_[i].kind : kNone;
  }

  // The index of the "}" matching the "{" at open, or npos.
  std::size_t matchForward(std::size_t open) const {
    int depth = 0;
    for (std::size_t i = open; i < count(); ++i) {
      if (t_[i].kind == "BEGIN") ++depth;
      if (t_[i].kind == "END" && --depth == 0) return i;
    }
    return std::string::npos;
  }

  // The index of the "{" matching the "}" at close, or npos.
  std::size_t matchBackward(std::size_t close) const {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
      if (t_[i].kind == "END") ++depth;
      if (t_[i].kind == "BEGIN" && --depth == 0) return i;
    }
    return std::string::npos;
  }

  // Index of the procedure (1..) named text, or 0 when it names none.
  std::size_t procedureNamed(const std::string& text) const {
    for (std::size_t j = 1; j < entries_.size(); ++j) {
      if (entries_[j].name == text) return j;
    }
    return 0;
  }

  bool isCallAt(std::size_t i) const { return t_[i].kind == "IDENT" && kindAt(i + 1) == "OPEN"; }

  std::size_t bodyOpen(const UserProcedure& e) const { return static_cast<std::size_t>(e.top + e.bodyAt); }
  std::size_t entryEnd(const UserProcedure& e) const { return static_cast<std::size_t>(e.top + e.size); }

  // ---- the procedure table -------------------------------------------

  bool collect() {
    entries_.assign(1, UserProcedure{});
    for (std::size_t i = 0; i < count();) {
      noteDeclaration(i);
      if (t_[i].kind == "PROC") {
        UserProcedure& main = entries_[0];
        main.name = t_[i].text;
        main.top = static_cast<int32_t>(i);
        main.size = static_cast<int32_t>(count() - i);
        main.lineCode = t_[i].lineCode;
        return true;
      }
      if (isCallAt(i)) {
        std::size_t next = 0;
        if (!define(i, next)) return false;
        i = next;
        continue;
      }
      ++i;
    }
    return fail(556, 0, base::Tr("メインソースが見つかりません。ユーザ関数の記述に矛盾があります。"));
  }

  // Records the definition whose name stands at top; next is the token
  // after its closing "}".
  bool define(std::size_t top, std::size_t& next) {
    Token& header = t_[top];
    const int32_t line = header.lineCode;
    if (procedureNamed(header.text) != 0) {
      return fail(529, line, base::TrF("ユーザ関数 {0} が重複しています。", header.text));
    }
    if (entries_.size() >= kMaxUserEntries) {
      const char* message =
          in_.device.userLimitAbs
              ? base::Tr("ユーザ関数 {0} を定義できません。ユーザ関数は{1}個までです。"
                         "（接続されている機種では abs と limit を含みます）")
              : base::Tr("ユーザ関数 {0} を定義できません。ユーザ関数は{1}個までです。");
      const std::string args[] = {header.text, std::to_string(kMaxUserEntries - 1)};
      return fail(kErrorTooManyProcedures, line, base::Substitute(message, args));
    }
    header.kind = "USER";

    UserProcedure e;
    e.name = header.text;
    e.top = static_cast<int32_t>(top);
    e.lineCode = line;
    std::size_t i = top + 2;
    if (kindAt(i) == "CLOSE") {
      ++i;
    } else {
      for (;;) {
        const bool name =
            kindAt(i) == "IDENT" && std::find(e.params.begin(), e.params.end(), t_[i].text) == e.params.end();
        const std::string& after = kindAt(i + 1);
        if (!name || (after != "COMMA" && after != "CLOSE"))
          return fail(519, line, base::Tr("ユーザ関数の引数の記述に矛盾があります"));
        e.params.push_back(t_[i].text);
        i += 2;
        if (after == "CLOSE") break;
      }
    }
    if (kindAt(i) != "BEGIN") return fail(514, line, base::Tr("ユーザ関数の書式に矛盾があります。"));
    const std::size_t open = i;
    const std::size_t close = matchForward(open);
    if (close == std::string::npos) return fail(516, line, base::Tr("ユーザ関数が閉じていません。"));

    // The count of returns is checked before where they stand, so two
    // returns give 502 even when the first stands in a branch.
    std::vector<std::size_t> returns;
    for (std::size_t j = open; j <= close; ++j) {
      if (t_[j].text != "return") continue;
      returns.push_back(j);
      if (returns.size() == 2) return fail(502, t_[j].lineCode, base::Tr("ユーザ関数に複数の return文があります"));
    }
    if (returns.empty()) return fail(501, line, base::Tr("ユーザ関数には return文が必要です"));
    int depth = 0;
    for (std::size_t j = open; j < returns.front(); ++j) {
      if (t_[j].kind == "BEGIN") ++depth;
      if (t_[j].kind == "END") --depth;
    }
    // A return in a branch would leave the value on some paths only.
    if (depth > 1) {
      return fail(kErrorReturnInBranch, t_[returns.front()].lineCode,
                  base::TrF("ユーザ関数 {0} の return文は if文や while文の中に書くことはできません。", e.name));
    }

    // abs and limit of units without those blocks are scanned at line 0.
    // Nobody wrote their locals, so no signal of the program may claim them.
    e.defaultText = line == 0;
    if (e.defaultText) {
      for (std::size_t j = open; j <= close; ++j) {
        Token& t = t_[j];
        const bool param = std::find(e.params.begin(), e.params.end(), t.text) != e.params.end();
        if (t.kind == "IDENT" && !param && t.text != "return") t.text = "~" + t.text;
      }
    }

    e.param = static_cast<int32_t>(e.params.size());
    e.size = static_cast<int32_t>(close - top + 1);
    e.bodyAt = static_cast<int32_t>(open - top);
    entries_.push_back(e);
    next = close + 1;
    return true;
  }

  // Remembers the names declared before proc: signals and arrays (which a
  // body may write from any procedure) and named constants (which cannot be
  // written at all).
  void noteDeclaration(std::size_t i) {
    if (kindAt(i + 1) != "IDENT") {
      if (t_[i].kind == "IDENT" && kindAt(i + 1) == "ASSIGN" && (i == 0 || t_[i - 1].kind != "VAR")) {
        constants_.push_back(t_[i].text);
      }
      return;
    }
    if (t_[i].kind == "VAR" || t_[i].kind == "ARRAY") signals_.push_back(t_[i + 1].text);
  }

  void traceTable() {
    r_.trace.push_back("numUser = " + std::to_string(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::string at = "user[" + std::to_string(i) + "].";
      r_.trace.push_back(at + "name  = " + entries_[i].name);
      r_.trace.push_back(at + "top   = " + std::to_string(entries_[i].top));
      r_.trace.push_back(at + "size  = " + std::to_string(entries_[i].size));
      r_.trace.push_back(at + "param = " + std::to_string(entries_[i].param));
    }
  }

  // ---- calls between procedures ----------------------------------------

  struct Call {
    std::size_t callee = 0;
    int32_t lineCode = 0;
  };

  // Refuses recursion, direct or through other procedures, and calls of a
  // procedure defined later, before anything is copied: expanding either
  // would never end or depend on where the call happens to lie.
  bool checkCalls() {
    std::vector<std::vector<Call>> calls(entries_.size());
    for (std::size_t k = 1; k < entries_.size(); ++k) {
      for (std::size_t i = bodyOpen(entries_[k]); i < entryEnd(entries_[k]); ++i) {
        if (!isCallAt(i)) continue;
        if (const std::size_t j = procedureNamed(t_[i].text); j != 0) calls[k].push_back({j, t_[i].lineCode});
      }
    }
    for (std::size_t k = 1; k < entries_.size(); ++k) {
      for (const Call& call : calls[k]) {
        const std::vector<std::size_t> path = pathBetween(calls, call.callee, k);
        if (path.empty()) continue;
        const std::string& name = entries_[k].name;
        if (call.callee == k) {
          return fail(kErrorRecursion, call.lineCode,
                      base::TrF("ユーザ関数 {0} が自分自身を呼び出しています。再帰呼び出しはできません。", name));
        }
        std::string chain = name;
        for (std::size_t p : path) chain += " → " + entries_[p].name;
        return fail(kErrorRecursion, call.lineCode,
                    base::TrF("ユーザ関数 {0} の呼び出しが循環しています（{1}）。再帰呼び出しはできません。", name, chain));
      }
    }
    for (std::size_t k = 1; k < entries_.size(); ++k) {
      for (const Call& call : calls[k]) {
        if (call.callee < k) continue;
        return fail(kErrorLaterProcedure, call.lineCode,
                    base::TrF("ユーザ関数 {0} は {1} より後に定義されています。呼び出すユーザ関数は先に定義してください。",
                              entries_[call.callee].name, entries_[k].name));
      }
    }
    return true;
  }

  // The procedures from `from` to `to` along calls (both included), or
  // nothing when `to` cannot be reached.
  std::vector<std::size_t> pathBetween(const std::vector<std::vector<Call>>& calls, std::size_t from,
                                       std::size_t to) const {
    std::vector<std::size_t> parent(entries_.size(), 0);
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::size_t> queue{from};
    seen[from] = true;
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const std::size_t p = queue[q];
      if (p == to) {
        std::vector<std::size_t> path{to};
        for (std::size_t x = to; x != from; x = parent[x]) path.insert(path.begin(), parent[x]);
        return path;
      }
      for (const Call& c : calls[p]) {
        if (seen[c.callee]) continue;
        seen[c.callee] = true;
        parent[c.callee] = p;
        queue.push_back(c.callee);
      }
    }
    return {};
  }

  // ---- expansion ------------------------------------------------------

  // Walks the own tokens of entry k and expands every call in them. Copied
  // bodies (braces with a scope) are stepped over: they hold no calls.
  bool expandEntry(std::size_t k) {
    std::size_t i = static_cast<std::size_t>(entries_[k].top);
    while (i < entryEnd(entries_[k])) {
      if (t_[i].kind == "BEGIN" && t_[i].scope != 0) {
        const std::size_t close = matchForward(i);
        i = close == std::string::npos ? count() : close + 1;
        continue;
      }
      const std::size_t j = isCallAt(i) ? procedureNamed(t_[i].text) : 0;
      if (j != 0 && (k == 0 || j < k)) {
        std::size_t resume = 0;
        if (!expandCall(k, i, j, resume)) return false;
        i = resume;
        continue;
      }
      ++i;
    }
    return true;
  }

  // The ")" closing the call whose "(" is at open.
  bool callClose(std::size_t open, std::size_t& close) {
    int depth = 0;
    for (std::size_t i = open; i < count(); ++i) {
      const std::string& kind = t_[i].kind;
      if (kind == "OPEN") ++depth;
      if (kind == "CLOSE" && --depth == 0) {
        close = i;
        return true;
      }
      if (isOneOf(kind, {"SEMICLN", "BEGIN", "END", "IF", "ELSE", "ELSIF", "WHILE"})) {
        return fail(560, t_[open].lineCode, base::Tr("ユーザ関数の使い方に矛盾があります。"));
      }
    }
    return fail(571, t_[open].lineCode, base::Tr("ユーザ関数の引数の記述に誤りがあります。"));
  }

  // The arguments between the call's "(" at open and ")" at close.
  bool splitArguments(std::size_t open, std::size_t close, const std::string& name, std::vector<Argument>& args) {
    args.clear();
    if (close == open + 1) return true;
    int depth = 0;
    std::size_t begin = open + 1;
    for (std::size_t i = open + 1; i <= close; ++i) {
      const std::string& kind = t_[i].kind;
      const bool ends = (kind == "COMMA" && depth == 0) || i == close;
      if (ends) {
        if (i == begin) return fail(570, t_[open].lineCode, base::TrF("ユーザ関数 {0} の引数の記述に矛盾があります。", name));
        args.push_back({begin, i});
        begin = i + 1;
      } else if (kind == "OPEN" || kind == "AOPEN") {
        ++depth;
      } else if (kind == "CLOSE" || kind == "ACLOS") {
        --depth;
      } else if (isOneOf(kind, {"SEMICLN", "ASSIGN", "BEGIN", "END"})) {
        return fail(570, t_[open].lineCode, base::TrF("ユーザ関数 {0} の引数の記述に矛盾があります。", name));
      }
    }
    return true;
  }

  // Where the statement holding the token at pos begins. A condition of an
  // elsif belongs to the whole if statement, and a copied body inside the
  // statement is stepped over.
  std::size_t statementStart(std::size_t pos, std::size_t regionStart) const {
    std::size_t j = pos;
    while (j-- > regionStart) {
      const Token& x = t_[j];
      if (x.kind == "END") {
        const bool chained = isOneOf(kindAt(j + 1), {"ELSIF", "ELSE"});
        const std::size_t open = matchBackward(j);
        if ((x.scope != 0 || chained) && open != std::string::npos && open > regionStart) {
          j = open;
          continue;
        }
        return j + 1;
      }
      if (x.kind == "SEMICLN" || x.kind == "BEGIN") return j + 1;
    }
    return regionStart;
  }

  // Replaces count tokens at pos by tokens, keeping the procedure table in
  // step. False (and an error) when the table would overflow.
  bool replace(std::size_t pos, std::size_t removed, const std::vector<Token>& tokens, const Token& call) {
    const auto delta = static_cast<int64_t>(tokens.size()) - static_cast<int64_t>(removed);
    if (static_cast<int64_t>(count()) + delta > static_cast<int64_t>(kMaxTokens)) {
      return fail(
          kErrorExpansionTooLarge, call.lineCode,
          base::TrF("ユーザ関数 {0} の展開でトークンの数が{1}個を超えます。", call.text, kMaxTokens));
    }
    t_.erase(t_.begin() + static_cast<std::ptrdiff_t>(pos), t_.begin() + static_cast<std::ptrdiff_t>(pos + removed));
    t_.insert(t_.begin() + static_cast<std::ptrdiff_t>(pos), tokens.begin(), tokens.end());
    const auto p = static_cast<int32_t>(pos);
    for (UserProcedure& e : entries_) {
      if (e.top > p) {
        e.top += static_cast<int32_t>(delta);
      } else if (p < e.top + e.size) {
        e.size += static_cast<int32_t>(delta);
      }
    }
    return true;
  }

  static Token made(std::string kind, std::string text, int32_t lineCode, int32_t scope = 0) {
    return Token{std::move(kind), std::move(text), lineCode, scope};
  }

  // Expands the call of procedure j at pos inside entry k. resume is where
  // the walk goes on: the first hoisted statement (it may hold further calls)
  // or the token after the copied body.
  bool expandCall(std::size_t k, std::size_t pos, std::size_t j, std::size_t& resume) {
    const UserProcedure& callee = entries_[j];
    const std::string name = callee.name;
    const Token call = t_[pos];
    const int32_t n = highestScope_ + 1;
    const std::size_t regionStart = static_cast<std::size_t>(entries_[k].top);

    std::size_t close = 0;
    std::vector<Argument> args;
    if (!callClose(pos + 1, close) || !splitArguments(pos + 1, close, name, args)) return false;
    if (static_cast<int32_t>(args.size()) != callee.param) {
      return fail(kErrorArgumentCount, call.lineCode,
                  base::TrF("ユーザ関数 {0} の引数は{1}個です。", name, callee.param));
    }

    // A call that is the whole right side or the whole condition stays.
    std::size_t b = pos;
    while (b > 0 && t_[b - 1].kind == "OPEN") --b;
    const bool cleanBefore = b == 0 || isOneOf(t_[b - 1].kind, {"ASSIGN", "BEGIN", "END", "IF", "WHILE"});
    const bool cleanAfter = isOneOf(kindAt(close + 1), {"SEMICLN", "BEGIN"});
    bool hoisted = false;
    std::size_t start = pos;
    if (cleanBefore && cleanAfter) {
      r_.trace.push_back(base::TrF("{0} : addDefFN 処理不要", t_[close + 1].text));
    } else {
      start = statementStart(pos, regionStart);
      if (t_[start].kind == "WHILE") return refuseWhileHoist(call);
      const std::string temp = "~userF" + std::to_string(n);
      std::vector<Token> statement{made("IDENT", temp, call.lineCode), made("ASSIGN", "=", call.lineCode)};
      statement.insert(statement.end(), t_.begin() + static_cast<std::ptrdiff_t>(pos),
                       t_.begin() + static_cast<std::ptrdiff_t>(close + 1));
      statement.push_back(made("SEMICLN", ";", call.lineCode));
      const std::size_t length = close + 1 - pos;
      if (!replace(pos, length, {made("IDENT", temp, call.lineCode)}, call)) return false;
      if (!replace(start, 0, statement, call)) return false;
      r_.trace.push_back("ADDF " + temp + " pos=" + std::to_string(start) + ": " +
                         joined(statement, 0, statement.size(), " "));
      pos = start + 2;
      close = pos + length - 1;
      hoisted = true;
      if (!splitArguments(pos + 1, close, name, args)) return false;
    }

    if (!hoistArguments(regionStart, pos, close, name, n, args, call, hoisted, start)) return false;
    std::size_t copied = 0;
    if (!substitute(k, j, pos, n, call, copied)) return false;
    resume = hoisted ? start : pos + copied;
    return true;
  }

  bool refuseWhileHoist(const Token& call) {
    return fail(kErrorHoistFromWhile, call.lineCode,
                base::TrF("while文の条件では、ユーザ関数 {0} は単独で書いてください（式の一部や複雑な引数にはできません）。",
                          call.text));
  }

  // Moves every argument longer than one token into a statement
  // "~userQ{n}_{i} = argument ;" before the statement of the call.
  bool hoistArguments(std::size_t regionStart, std::size_t& pos, std::size_t& close, const std::string& name, int32_t n,
                      std::vector<Argument>& args, const Token& call, bool& hoisted, std::size_t& start) {
    bool any = false;
    for (const Argument& a : args) any = any || a.end - a.begin != 1;
    if (!any) return true;
    start = statementStart(pos, regionStart);
    if (t_[start].kind == "WHILE") return refuseWhileHoist(call);

    std::vector<Token> statements;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const Argument& a = args[i];
      if (a.end - a.begin == 1) continue;
      const std::string temp = "~userQ" + std::to_string(n) + "_" + std::to_string(i);
      r_.trace.push_back(name + " c=" + std::to_string(i) + " eq=" + std::to_string(a.end - a.begin) +
                         " pEq=" + std::to_string(start + statements.size()) + ": " + joined(t_, a.begin, a.end, ""));
      statements.push_back(made("IDENT", temp, call.lineCode));
      statements.push_back(made("ASSIGN", "=", call.lineCode));
      statements.insert(statements.end(), t_.begin() + static_cast<std::ptrdiff_t>(a.begin),
                        t_.begin() + static_cast<std::ptrdiff_t>(a.end));
      statements.push_back(made("SEMICLN", ";", call.lineCode));
    }
    // From the last argument back, so the earlier positions stay valid.
    for (std::size_t i = args.size(); i-- > 0;) {
      const Argument& a = args[i];
      if (a.end - a.begin == 1) continue;
      const std::string temp = "~userQ" + std::to_string(n) + "_" + std::to_string(i);
      if (!replace(a.begin, a.end - a.begin, {made("IDENT", temp, call.lineCode)}, call)) return false;
    }
    const std::size_t callLength = 2 + 2 * args.size();
    if (!replace(start, 0, statements, call)) return false;
    pos += statements.size();
    close = pos + callLength - 1;
    hoisted = true;
    return true;
  }

  // Whether writing the argument token a, met in a call inside entry k,
  // changes a signal of the program (or a name that becomes one) rather than
  // a temporary, a number or a name the enclosing procedure owns. A
  // parameter of the enclosing procedure is left to that procedure's own
  // calls, where it stands for their arguments.
  bool writesProgramName(std::size_t k, const Token& a) const {
    if (!isNameText(a.text) || a.text.front() == '~') return false;
    if (std::find(constants_.begin(), constants_.end(), a.text) != constants_.end()) return false;
    const bool declared = std::find(signals_.begin(), signals_.end(), a.text) != signals_.end();
    return k == 0 || declared;
  }

  // Replaces the call at pos (its arguments single tokens now) inside entry
  // k by a copy of the body of procedure j, scoped with n; copied is the
  // copy's length.
  bool substitute(std::size_t k, std::size_t j, std::size_t pos, int32_t n, const Token& call,
                  std::size_t& copied) {
    const UserProcedure& callee = entries_[j];
    const std::size_t param = callee.params.size();
    std::vector<Token> args;
    for (std::size_t i = 0; i < param; ++i) {
      const Token& a = t_[pos + 2 + 2 * i];
      if (!isOneOf(a.kind, {"VAR", "CONST", "DIGIT", "IDENT"}) || procedureNamed(a.text) != 0) {
        return fail(515, call.lineCode, base::TrF("ユーザ関数の引数 {0} に矛盾があります。", a.text));
      }
      args.push_back(a);
    }
    const std::size_t callLength = param == 0 ? 3 : 2 * param + 2;
    if (kindAt(pos + callLength - 1) != "CLOSE")
      return fail(516, call.lineCode, base::Tr("ユーザ関数の使い方に矛盾があります。"));

    const std::size_t open = bodyOpen(callee);
    std::vector<Token> body(t_.begin() + static_cast<std::ptrdiff_t>(open),
                            t_.begin() + static_cast<std::ptrdiff_t>(entryEnd(callee)));
    // Tokens at the procedure's own level (scope 0 in its definition) are
    // the ones its parameters can stand for; copies of earlier procedures
    // inside it keep their own names.
    std::vector<bool> own(body.size());
    int32_t highest = highestScope_;
    for (std::size_t i = 0; i < body.size(); ++i) {
      own[i] = body[i].scope == 0;
      body[i].scope += n;
      highest = std::max(highest, body[i].scope);
    }

    std::vector<Token> copies;
    for (std::size_t p = 0; p < param; ++p) {
      const std::string& name = callee.params[p];
      bool assigned = false;
      for (std::size_t i = 0; i + 1 < body.size(); ++i) {
        assigned = assigned || (own[i] && body[i].text == name && body[i + 1].kind == "ASSIGN");
      }
      // The parameters stand for their arguments by name, so a body that
      // assigns one writes the caller's name. Only the default abs and limit
      // get private copies: nobody who writes abs(a) means to change a.
      const bool copy = assigned && callee.defaultText;
      if (assigned && !copy && writesProgramName(k, args[p])) {
        r_.noticeLines.push_back(noticeLine(
            in_, r_, call.lineCode,
            base::TrF("ユーザ関数 {0} は引数 {1} に代入するため、呼び出し元の {2} に書き込みます", callee.name, name,
                      args[p].text)));
      }
      const std::string local = "~userP" + std::to_string(n) + "_" + std::to_string(p);
      for (std::size_t i = 0; i < body.size(); ++i) {
        if (!own[i] || body[i].text != name) continue;
        own[i] = false;
        if (copy) {
          body[i].text = local;
          body[i].kind = "IDENT";
        } else {
          body[i].text = args[p].text;
          body[i].kind = args[p].kind;
          body[i].scope = args[p].scope;
        }
      }
      if (copy) {
        // The default text writes its parameter: it gets a copy, the caller's name stays untouched.
        const int32_t line = body.front().lineCode;
        copies.push_back(made("IDENT", local, line, n));
        copies.push_back(made("ASSIGN", "=", line, n));
        copies.push_back(args[p]);
        copies.push_back(made("SEMICLN", ";", line, n));
      }
      r_.trace.push_back(name + " of " + callee.name + " --> " + args[p].text);
    }
    body.insert(body.begin() + 1, copies.begin(), copies.end());

    if (!replace(pos, callLength, body, call)) return false;
    highestScope_ = highest;
    copied = body.size();
    r_.trace.push_back("showTOKEN " + joined(t_, pos + body.size(), pos + body.size() + 8, " "));
    return true;
  }

  // ---- after the expansion --------------------------------------------

  void removeDefinitions() {
    std::vector<bool> drop(count(), false);
    for (std::size_t k = 1; k < entries_.size(); ++k) {
      for (std::size_t i = static_cast<std::size_t>(entries_[k].top); i < entryEnd(entries_[k]); ++i) drop[i] = true;
    }
    std::vector<Token> kept;
    kept.reserve(count());
    for (std::size_t i = 0; i < count(); ++i) {
      if (!drop[i]) kept.push_back(std::move(t_[i]));
    }
    t_ = std::move(kept);

    r_.trace.push_back("--------uFunc Over---------");
    std::string line;
    for (const Token& t : t_) {
      line += t.text;
      if (t.kind == "SEMICLN" || t.kind == "END") {
        r_.trace.push_back(line);
        line.clear();
      }
    }
    if (!line.empty()) r_.trace.push_back(line);
  }

  bool checkMainLeft() {
    if (std::any_of(t_.begin(), t_.end(), [](const Token& t) { return t.kind == "PROC"; })) return true;
    return fail(578, t_.empty() ? 0 : t_.back().lineCode, base::Tr("メイン処理がみつかりません。"));
  }

  CompileResult& r_;
  const CompileInput& in_;
  std::vector<Token> t_;
  std::vector<UserProcedure> entries_;
  std::vector<std::string> signals_;    // declared with var or array before proc
  std::vector<std::string> constants_;  // named constants before proc
  int32_t highestScope_ = 1;    // the first expansion takes 2
};

}  // namespace

int expandUserProcedures(CompileResult& result, const CompileInput& input) { return Expander(result, input).run(); }

}  // namespace orvex::compiler
