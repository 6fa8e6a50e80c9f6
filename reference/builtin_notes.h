// What a reader needs about each built-in beyond the compiler's table: the
// names of its arguments, one line on what it computes and one example call.
// Names, numbers, argument counts and cells are not repeated here; the page
// takes them from the instruction set and the compiler's built-in table, and
// the tests hold every note against that table and compile every example.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::reference {

// Sections of the built-in part of the page, in page order.
enum class BuiltinGroup : uint8_t {
  Operators,
  Math,
  TimeAndRandom,
  Waveforms,
  Control,
  Filters,
  ArraysAndData,
  UnitIo,
};

struct GroupTitle {
  BuiltinGroup group;
  std::string_view anchor;    // id of the section in the page
  std::string_view japanese;  // heading
  std::string_view english;   // shown beside it
};

struct BuiltinNote {
  std::string_view name;         // as the built-in table spells it (operators by their text)
  BuiltinGroup group;
  std::string_view arguments;    // names separated by ", "; operands for the operators; empty for none
  std::string_view description;  // one line
  std::string_view setup;        // declarations the example needs before proc (may be empty)
  std::string_view example;      // one statement inside proc
};

std::span<const GroupTitle> groupTitles();
std::span<const BuiltinNote> builtinNotes();

// The note for a built-in name, or nullptr.
const BuiltinNote* findBuiltinNote(std::string_view name);

// The argument names of a note, in order; none for an empty list.
std::vector<std::string_view> argumentNames(const BuiltinNote& note);

// A whole program around the example: the signals x (set to 0.5) and y,
// the note's setup, and the example in proc.
std::string exampleProgram(const BuiltinNote& note);

}  // namespace orvex::reference
