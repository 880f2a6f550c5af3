// A problem as read: the components, the host's constants and controls, the routines to run,
// the values each model's arrays are given, and the notes and errors about the file, each with
// its place. Every stage works on it; reading/ makes it (reading/load.hpp).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/cell_flags.hpp"
#include "core/cell_values.hpp"
#include "core/input_file.hpp"
#include "core/layout.hpp"
#include "core/routines.hpp"

namespace vorax::cli {

struct Component {
  std::string id;       // 1 to 8 characters, two cells
  std::string formula;  // 0 to 12 characters, three cells
};

// The host's constants and controls (HOST_RCON, HOST_ICON, HOST_MSGCTL, HOST_PRIV) and the
// answers of its message gate.
struct HostControls {
  double marker = 1.0e35;                 // HOST_RCON cell 1
  double tolerance = 1.0e-6;              // HOST_RCON cell 2
  std::int64_t diagnosticLevel = 4;       // HOST_ICON cell 11
  std::int64_t hostSetting = 0;           // HOST_ICON cell 8
  std::int64_t suppressionSwitch = 0;     // HOST_ICON cell 30 (100 suppresses)
  std::int64_t messageControl20 = 0;      // HOST_MSGCTL cell 20
  char quote = '"';                       // HOST_MSGCTL cell 16, first byte
  std::int32_t traceUnit = 6;             // HOST_PRIV, 17th 32-bit word
  std::vector<std::int64_t> gateAnswers;  // answered in order over the whole run...
  std::int64_t gateThereafter = 1;        // ...then this one
};

// Where a value starts: line and column from 1 (the column counts bytes); 0 when unknown.
struct Position {
  std::int64_t line = 0;
  std::int64_t column = 0;
  bool known() const { return line > 0; }
};

// A message about a problem file: an error, or a note on a rule of the library that may
// surprise. It names the file, the place (a JSON pointer, when the message is about a value of
// the JSON file) and the line and column where known.
struct Diagnostic {
  std::string file;
  bool hasPointer = false;
  std::string pointer;  // "" with hasPointer: the document as a whole
  Position at;
  std::string message;
  // A note about a CSV row found once the table is read: the row's field that holds the cell,
  // whose column a later look at the table finds (-1: none to find).
  int csvField = -1;
  // A note about one cell of a pair array: the array and the cell (data set, pair and value);
  // no array for a note about anything else.
  const ArraySpec* array = nullptr;
  CellAddress cell{};

  // One line: "FILE:LINE:COLUMN: /nrtl/pairs/0/alpha: what", the position where it is known
  // and the JSON pointer where there is one ("FILE:LINE:COLUMN: what" for a CSV cell).
  // Control characters are escaped.
  std::string text() const;
};

// The values a problem file gives for one array, by element of the array's own layout.
struct GivenValues {
  CellValues x;           // element k at x[k - 1]
  CellFlags given;        // whether the file gives element k (at given[k - 1])
  std::size_t count = 0;  // how many it gives
  bool has(Index element) const { return given[static_cast<std::size_t>(element - 1)]; }
  double at(Index element) const { return x[static_cast<std::size_t>(element - 1)]; }
};

// Where the entries of one list of a model section stand, enough to name any of its entries
// again once the file is read: its JSON pointer, its CSV table and that table's column of each
// value, or the pointer of its arrays.
struct ListPlace {
  std::vector<std::string> valueNames;  // pair lists: the value names, from value 1
  std::string jsonPointer;              // of the list in the problem file, if given there
  std::string csvFile;                  // the CSV table the list was given in, if any
  std::vector<int> csvFields;           // its column of each value, pair (i, j)'s then (j, i)'s; -1
  std::string arraysPointer;            // "/nrtl" when given as arrays
};

// A note on one cell of a pair array, past the first kMaxNotesShown of its kind, in the few
// bytes that make it: a run may note a million cells. Its place and text are made again when it
// is written, from the entry that gave the cell, the cell and the two reals its text quotes.
//
// A note on a value of a list entry, made as the entry is read, is packed as well: `routine` is
// then kEntry, `array` its list in MoreNotes::lists, `cell` its words in MoreNotes::texts (a
// rule's words on an entry are the same for every entry) and the reals its line and column.
struct PackedNote {
  static constexpr std::uint8_t kWhole = 0xFF;  // `routine` of a note kept whole
  static constexpr std::uint8_t kEntry = 0xFE;  // `routine` of a note on a list entry
  std::uint32_t code = 0;  // the entry that gave the cell (its origin code); kWhole: the index
                           // of the note in MoreNotes::whole
  std::uint32_t cell = 0;  // (i - 1) + n (j - 1) + n^2 (s - 1)
  std::uint8_t routine = kWhole;  // in the routine table
  std::uint8_t array = 0;         // in the routine's arrays
  std::uint8_t value = 0;         // v
  std::uint8_t form = 0;          // which of its model's notes, and how it was given
  std::uint32_t reals[4] = {};    // the two reals, bit for bit (4-byte words: no padding)
};

static_assert(sizeof(PackedNote) == 28, "a packed note takes 28 bytes");

// The list a routine's array takes its values from, where its packed notes stand.
struct NotedList {
  std::uint8_t routine = 0;
  std::uint8_t array = 0;
  ListPlace place;
};

// The notes past the first kMaxNotesShown of each kind, in file order: each packed, or kept
// whole where it has no packed form (a note on a section, on a list entry as a whole).
struct MoreNotes {
  std::deque<PackedNote> packed;  // grows without copying what it holds
  std::vector<Diagnostic> whole;
  std::vector<NotedList> lists;      // the lists the packed notes are about
  std::vector<std::string> texts;    // the words of the notes on list entries, each once
  std::vector<Position> positions;   // by packed note, once the file's lines were looked up
  std::vector<std::size_t> shownAt;  // for each shown note, how many of these come before it
};

struct Problem {
  std::string file;  // as named on the command line
  // The files it was read from (the problem file, its tables), which no output may be.
  std::vector<OpenedInput> inputs;
  std::string title;
  std::vector<Component> components;
  Index datasets = 1;
  HostControls host;
  std::vector<std::string> groups;  // functional groups, in group order
  std::vector<const RoutineSpec*> routines;
  std::vector<std::string> sections;  // model sections present
  // The values the file gives, per source (sourceKey).
  std::map<std::string, GivenValues> values;
  std::vector<std::int64_t> alternativeFactorSwitch;  // per data set; empty: 0
  // Where the library's rules will do what the file's author may not expect, in file order: at
  // most kMaxNotesShown of each kind in full, the rest (notesNotShown of them) in moreNotes.
  std::vector<Diagnostic> notes;
  std::size_t notesNotShown = 0;
  MoreNotes moreNotes;
  // Every note found, kept or only counted.
  std::size_t noteCount() const { return notes.size() + notesNotShown; }

  // Once the host holds the given values, only which cells were given is still needed: the
  // values themselves are released (GivenValues::at() is then no longer valid).
  void releaseGivenValues() {
    for (auto& entry : values) entry.second.x.clear();
  }

  Dims dims() const {
    return Dims{static_cast<Index>(components.size()), datasets, static_cast<Index>(groups.size())};
  }
};

// The key under which the values of an array's source are kept.
std::string sourceKey(const RoutineSpec& routine, const ArraySpec& array);
// The same for part `part` of a source of a section.
std::string keyOf(std::string_view section, const Source& source, int part);

// How many notes of each kind a reading keeps in full.
inline constexpr std::size_t kMaxNotesShown = 20;

// Text for a terminal, shown as it is and never acting on it: control characters as \n, \t, \r or
// \xNN, the C1 and bidirectional controls as \uNNNN, and a byte that is no part of UTF-8 text
// as \xNN. Every other character is kept, accented letters too.
std::string printable(std::string_view text);

}  // namespace vorax::cli
