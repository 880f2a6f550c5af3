// Warnings: the gate, the composed records and the printer.
//
// Every warning goes through the same steps:
//   1. Pre-test, for the warnings that have one: with HOST_ICON cell 30 at 100 the warning is
//      dropped before the gate is asked.
//   2. Ask the host's gate, HOST_MSGCHECK, with the routine's name and the warning's values.
//      A declined warning ends here: HOST_MSGBUF is not touched and nothing is printed.
//   3. Compose the layout into records 1 to m of HOST_MSGBUF, each starting with the lead-in and
//      blank-filled to 80 characters; records after m are left as they were.
//   4. Hand the records to HOST_MSGPRINT(m).
// A routine's results never depend on the gate's answer; only the output does.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/cells.hpp"

namespace vorax::diag {

// Every record and every trace line starts its text in column 7.
inline constexpr int kLeadIn = 6;
inline constexpr int kRecordLength = VORAX_MSGBUF_RECORD_LENGTH;
inline constexpr int kBufferRecords = VORAX_MSGBUF_RECORDS;

// A routine's name as the gate receives it: the model code and a qualifier in two blank-filled
// halves of 8 characters, 16 characters with no terminator.
struct RoutineName {
  char text[VORAX_NAME_LENGTH];
  template <std::size_t N>
  consteval RoutineName(const char (&s)[N]) : text{} {  // NOLINT: built from literals only
    static_assert(N == VORAX_NAME_LENGTH + 1, "a routine name is exactly 16 characters");
    for (std::size_t i = 0; i < VORAX_NAME_LENGTH; ++i) text[i] = s[i];
  }
};

// Writes fields left to right into a line of fixed capacity. A field that would run past the
// capacity is cut there: no layout of the library is that long, and the line's bound is never
// crossed.
class LineWriter {
 public:
  LineWriter(char* line, int capacity, int start) : line_(line), capacity_(capacity), at_(start) {}

  LineWriter& text(std::string_view s);
  LineWriter& cellText(const host::CellText& t) { return text(std::string_view(t.c, 4)); }
  // The quote character, the identifier's eight characters (blanks kept), the quote character.
  LineWriter& quoted(const host::ComponentId& id);
  LineWriter& integer(int width, std::int64_t value);
  LineWriter& fixed(int width, int decimals, double value);
  LineWriter& general(int width, int digits, double value);

  int length() const { return at_; }

 private:
  // Reserves `width` characters and returns where they go, or nullptr when they do not fit.
  char* field(int width);

  char* line_;
  int capacity_;
  int at_;
};

// The records of one message in HOST_MSGBUF.
class Message {
 public:
  explicit Message(std::int64_t records) : records_(records) {}
  // Record r (1 to the message's record count), blank-filled and positioned after the lead-in.
  LineWriter record(std::int64_t r) const;

 private:
  std::int64_t records_;
};

enum class Pretest { None, SuppressionSwitch };
enum class Acceptance { NonZero, Positive };

// One kind of warning of one routine: what the gate is asked and how its answer is read.
struct Warning {
  RoutineName name;
  std::int64_t messageClass;
  std::int64_t messageNumber;
  std::int64_t records;
  Pretest pretest = Pretest::SuppressionSwitch;
  Acceptance acceptance = Acceptance::NonZero;
};

// The values in positions 4 to 8 of the gate call. Most warnings pass the diagnostic level and
// host setting as they stand, then 0, 1 and 2.
struct GateValues {
  std::int64_t level = host::diagnosticLevel();
  std::int64_t setting = host::hostSetting();
  std::int64_t p6 = 0;
  std::int64_t p7 = 1;
  std::int64_t p8 = 2;
};

// Steps 1 and 2: true when the warning is to be composed and printed.
bool admitted(const Warning& w, const GateValues& values);
// Step 4: hands the warning's records to HOST_MSGPRINT.
void print(const Warning& w);

// Issues one warning; `compose(const Message&)` writes its records.
template <class Compose>
void issue(const Warning& w, const GateValues& values, Compose&& compose) {
  if (!admitted(w, values)) return;
  compose(Message(w.records));
  print(w);
}

template <class Compose>
void issue(const Warning& w, Compose&& compose) {
  issue(w, GateValues{}, static_cast<Compose&&>(compose));
}

}  // namespace vorax::diag
