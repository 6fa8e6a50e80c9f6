#include "compiler/lexer.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "base/i18n.h"
#include "base/text_file.h"
#include "base/text_helpers.h"
#include "compiler/diagnostics.h"

namespace orvex::compiler {
namespace {

struct TextKind {
  std::string_view text;
  std::string_view kind;
};

// "." is an operator character of the scanner but has no kind: a lone "."
// is taken as a broken number before it could get here.
constexpr std::array<TextKind, 35> kOperatorsAndKeywords = {{
    {"+", "PLUS"},      {"-", "MINUS"},     {"*", "MUL"},        {"/", "DIV"},      {"%", "MOD"},
    {"=", "ASSIGN"},    {";", "SEMICLN"},   {",", "COMMA"},      {"(", "OPEN"},     {")", "CLOSE"},
    {"{", "BEGIN"},     {"}", "END"},       {">=", "GE"},        {"<=", "LE"},      {"==", "EQ"},
    {"!=", "NE"},       {">", "GT"},        {"<", "LT"},         {"&&", "LAND"},    {"||", "LOR"},
    {"!", "NOT"},       {"&", "AND"},       {"|", "OR"},         {"^", "XOR"},      {"[", "AOPEN"},
    {"]", "ACLOS"},     {"proc", "PROC"},   {"var", "VAR"},      {"array", "ARRAY"}, {"alias", "ALIAS"},
    {"if", "IF"},       {"elsif", "ELSIF"}, {"else", "ELSE"},    {"while", "WHILE"}, {"include", "INCLUDE"},
}};
static_assert(kOperatorsAndKeywords.back().kind == "INCLUDE");

// The names the lexer marks "FUNC". It is the lexer's own list: "state" and
// "auxfunc" are handled by the code generator, not by the operation table.
constexpr std::array<std::string_view, 61> kBuiltinNames = {
    "Ain",      "Aout",     "Din",      "Dout",     "Bin",     "Bout",     "Xin",      "Xout",
    "Fin",      "int",      "hysteresis", "integral", "lag1",  "deriv",    "leadlag",  "pi",
    "pid",      "bqLpf",    "bqHpf",    "bqBpf",    "bqBef",   "bqApf",    "cic",      "fir",
    "iir",      "delay",    "polyLine", "stepLine", "pulse",   "trigger",  "average",  "w_udef",
    "gauss",    "w_sqr",    "w_sin",    "w_tri",    "w_saw",   "w_pwm",    "random",   "sqrt",
    "currTime", "sin",      "cos",      "tan",      "asin",    "acos",     "atan",     "atan2",
    "sinh",     "cosh",     "tanh",     "log",      "log10",   "exp",      "pow",      "state",
    "putState", "getState", "auxfunc",  "fft",      "mulMatV",
};

constexpr std::string_view kSingleOperators = "+-*/=(){}<>;,.%^|&![]";
// Characters before a sign that make it part of the number after it.
constexpr std::string_view kSignLeaders = "!%&(*+,-/<=>[^{|";

bool isBlank(char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }

// The character at `at` as an error message shows it, and its length in
// bytes. A control character or a byte that is not UTF-8 is shown by its
// code, so the message line stays printable text.
std::pair<std::string, std::size_t> characterAt(std::string_view line, std::size_t at) {
  std::size_t length = base::utf8SequenceLength(line, at);
  auto byte = static_cast<unsigned char>(line[at]);
  if (length == 0 || byte < 0x20 || byte == 0x7F) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", byte);
    return {code, 1};
  }
  return {std::string(line.substr(at, length)), length};
}

// A character beyond ASCII as "U+8868". The English message names such a
// character by its code: the reader may have no font for it, and the code
// tells lookalikes (a full-width space, a Greek letter) apart.
std::string codePointText(std::string_view utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  char32_t c = utf8.size() == 2 ? lead & 0x1F : utf8.size() == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = 1; i < utf8.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::string badCharacterMessage(std::string_view shown) {
  const bool beyondAscii = shown.size() > 1 && static_cast<unsigned char>(shown[0]) >= 0xC0;
  if (beyondAscii && base::CurrentLanguage() != base::Language::Japanese) {
    return base::TrF("使えない文字  {0}  を検出しました。", codePointText(shown));
  }
  return base::TrF("使えない文字  {0}  を検出しました。", shown);
}

const char* pointMessage() { return base::Tr("文字 \".\" の解読ができません"); }

}  // namespace

std::string_view kindOfText(std::string_view text, bool userLimitAbs) {
  for (const TextKind& entry : kOperatorsAndKeywords) {
    if (entry.text == text) return entry.kind;
  }
  for (std::string_view name : kBuiltinNames) {
    if (name == text) return "FUNC";
  }
  if (!userLimitAbs && (text == "limit" || text == "abs")) return "FUNC";
  return {};
}

Lexer::Lexer(CompileResult& result, const CompileInput& input) : result_(result), input_(input) {}

void Lexer::append(std::string_view kind, std::string_view text, int32_t lineCode) {
  if (result_.tokens.push(Token{std::string(kind), std::string(text), lineCode, 0})) return;
  if (!overflowed_) {
    overflowed_ = true;
    reportError(result_, input_, kErrorTooLarge, lineCode,
                base::TrF("トークンの数が{0}個を超えました。", kMaxTokens));
  }
}

void Lexer::scanLine(int32_t lineCode, std::string_view text) {
  std::string line(text);
  if (std::size_t at = line.find("return"); at != std::string::npos) line.insert(at + 6, "=");
  if (std::size_t at = line.find("//"); at != std::string::npos) line.erase(at);
  if (line.empty()) return;
  result_.trace.push_back(line);
  const std::size_t sourceLength = line.size();
  line += ' ';  // every token is followed by something, so lookahead needs no end test

  const std::size_t end = line.size();
  std::size_t pos = 0;
  while (pos < end) {
    while (pos < end && isBlank(line[pos])) ++pos;
    if (pos >= end) return;
    const char c = line[pos];
    const char next = pos + 1 < end ? line[pos + 1] : '\0';
    const std::size_t start = pos;

    if (isLetter(c) || c == '_') {
      while (pos < end && isNameChar(line[pos])) ++pos;
      append("IDENT", std::string_view(line).substr(start, pos - start), lineCode);
    } else if (c == '"') {
      std::size_t close = line.find('"', start + 1);
      if (close == std::string::npos) {
        reportError(result_, input_, kErrorString, lineCode, base::Tr("文字列の解読ができません"));
        append("STRING", std::string_view(line).substr(start + 1, sourceLength - start - 1), lineCode);
        return;
      }
      append("STRING", std::string_view(line).substr(start + 1, close - start - 1), lineCode);
      pos = close + 1;
    } else if (c == '0' && next == 'x') {
      pos += 2;
      while (pos < end && isHexDigit(line[pos])) ++pos;
      append("HEX", std::string_view(line).substr(start + 2, pos - start - 2), lineCode);
    } else if (isDigit(c) || c == '.') {
      int points = 0;
      while (pos < end && (isDigit(line[pos]) || line[pos] == '.')) {
        if (line[pos] == '.') ++points;
        ++pos;
      }
      if (pos - start == 1 && c == '.') {
        // Nothing after a lone point can be trusted to mean what it says.
        reportError(result_, input_, kErrorLonePoint, lineCode, pointMessage());
        return;
      }
      for (int extra = 1; extra < points; ++extra) {
        reportError(result_, input_, kErrorPoint, lineCode, pointMessage());
      }
      append("DIGIT", std::string_view(line).substr(start, pos - start), lineCode);
    } else if ((c == '&' || c == '|') && next == c) {
      append(c == '&' ? "LAND" : "LOR", c == '&' ? "&&" : "||", lineCode);
      pos += 2;
    } else if (c == '^' && next == '^') {
      // The language has no "^^". Taken as "||" it would silently turn an
      // intended exclusive or into a logical or, so it is refused.
      reportError(result_, input_, kErrorCharacter, lineCode, badCharacterMessage("^^"));
      append("", "", lineCode);
      pos += 2;
    } else if ((c == '!' || c == '<' || c == '=' || c == '>') && next == '=') {
      append("", std::string_view(line).substr(start, 2), lineCode);
      pos += 2;
    } else if (kSingleOperators.find(c) != std::string_view::npos) {
      append("", std::string_view(line).substr(start, 1), lineCode);
      pos += 1;
    } else {
      auto [shown, length] = characterAt(line, pos);
      reportError(result_, input_, kErrorCharacter, lineCode, badCharacterMessage(shown));
      append("", "", lineCode);
      pos += length;
    }
  }
}

void Lexer::classify() {
  TokenTable& tokens = result_.tokens;

  // Sign merging: after an operator a sign belongs to the number.
  for (std::size_t i = 2; i < tokens.count(); ++i) {
    Token& sign = tokens[i - 1];
    const std::string& before = tokens[i - 2].text;
    if (tokens[i].kind != "DIGIT" || (sign.text != "-" && sign.text != "+")) continue;
    if (before.empty() || kSignLeaders.find(before[0]) == std::string_view::npos) continue;
    if (sign.text == "-") tokens[i].text.insert(0, "-");
    sign.text.clear();
  }

  // Hexadecimal numbers become decimal; the first one out of range stops the pass.
  for (Token& token : tokens) {
    if (token.kind != "HEX") continue;
    int32_t value = base::HexValue(token.text);
    if (value < 0 || value > 0x7FFFFF) {
      reportPlain(result_, "error 092:" + base::TrF("文字列  \"{0}\"  は扱える16進数の範囲（0～0x7fffff）を超えています。",
                                                    token.text));
      break;
    }
    token.text = std::to_string(value);
    token.kind = "DIGIT";
  }

  // Final kinds; empty tokens (merged signs, refused characters) go.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < tokens.count(); ++i) {
    Token& token = tokens[i];
    if (token.text.empty()) continue;
    std::string_view kind = kindOfText(token.text, input_.device.userLimitAbs);
    if (!kind.empty()) {
      token.kind = std::string(kind);
    } else if (token.kind.empty()) {
      reportPlain(result_, "error 009:" + base::TrF("文字列  \"{0}\"  を識別できません。", token.text));
    }
    if (kept != i) tokens[kept] = std::move(token);
    ++kept;
  }
  tokens.truncate(kept);
}

}  // namespace orvex::compiler
