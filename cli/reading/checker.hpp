// Checking the values of a problem file: the collector of errors and notes, and the checks of
// single JSON values (types, ranges, text that must fit the host's cells) that every section
// shares.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/memory.hpp"
#include "reading/json_events.hpp"
#include "reading/load.hpp"

namespace vorax::cli {

// Collects the errors and notes of one reading. Past kMaxErrorsShown errors only counts them,
// so a file with millions of faults costs no more than one with fifty. A message is located by
// the reader of the JSON text that is being read, when there is one.
class Checker {
 public:
  explicit Checker(std::string file) : file_(std::move(file)) {}

  void setLocator(const EventReader* reader) { locator_ = reader; }
  // The part of the file the next errors concern: errors are listed part by part.
  void setRank(int rank) { rank_ = rank; }
  const std::string& file() const { return file_; }

  void error(const Place& at, const std::string& what);
  // An error about a place of another file, named by line and column (a CSV table).
  void errorIn(const std::string& file, Position at, const std::string& what);
  void add(Diagnostic d);
  // A note; `kind` groups notes of one rule, each kind showing at most kMaxNotesShown. Every
  // note is kept: those past their kind's limit with the rest (MoreNotes).
  void note(const Place& at, int kind, const std::string& what);
  void noteIn(const std::string& file, Position at, int kind, const std::string& what);
  // A note whose place is given whole (message included).
  void noteAt(Diagnostic d, int kind);
  // Counts one more note of `kind`: whether it is one of the first kMaxNotesShown, to be given
  // whole by noteShown(), or one of the rest, to be given by notePacked() (or noteAt()).
  bool counts(int kind);
  void noteShown(Diagnostic d);
  void notePacked(const PackedNote& n) { more_.packed.push_back(n); }
  // A note of the rest kept whole, at index wholeNotes() (its packed entry names it).
  std::size_t wholeNotes() const { return more_.whole.size(); }
  void keepWhole(Diagnostic d) { more_.whole.push_back(std::move(d)); }
  // Records where the entries of the list of array `array` of routine `routine` stand, once.
  void notedList(std::uint8_t routine, std::uint8_t array, const ListPlace& place);
  // A note on value v of the entry of `list` given at `code` (an origin code), which stands at
  // `at`: one of the first kMaxNotesShown of its kind as whole() makes it, else packed.
  void noteOnEntry(int kind, const ListPlace& list, std::uint32_t code, int v, Position at,
                   const std::string& what, const std::function<Diagnostic()>& whole);
  // A message placed at `place` (located by the reader of the JSON text, when there is one), and
  // where that is.
  Diagnostic placed(const Place& place, const std::string& what) const;
  Position locate(const Place& place) const {
    return locator_ ? locator_->locate(place) : Position{};
  }
  // The notes kept past the first few of each kind, for the memory estimate.
  KeptNotes kept() const;
  // The notes shown so far, and the last of them.
  std::size_t notesKept() const { return notes_.size(); }
  Diagnostic& lastNote() { return notes_.back(); }

  // Whether further errors are only counted: a caller may then skip composing a message.
  bool full() const { return errors_.size() >= kMaxErrorsShown; }
  std::size_t count() const { return errors_.size() + notShown_; }

  void finish(LoadResult& result);

 private:
  Diagnostic at(const Place& place) const;
  std::string file_;
  const EventReader* locator_ = nullptr;
  std::vector<Diagnostic> errors_;
  std::vector<int> ranks_;
  int rank_ = 0;
  std::size_t notShown_ = 0;
  std::vector<Diagnostic> notes_;
  std::vector<std::size_t> notesOfKind_;
  std::size_t notesNotShown_ = 0;
  MoreNotes more_;
  std::vector<const ListPlace*> entryLists_;  // the lists of the notes on entries, by index
  std::unordered_map<std::string, std::uint32_t> texts_;  // the index of each text in more_
};

std::string inQuotes(const std::string& s);
std::string joined(const std::vector<std::string>& items);
// What a JSON value is, for a message: its type and, for a short scalar, the value.
std::string describe(const Json& v);

const Json* member(const Json& obj, std::string_view key);
// Keys of an object that are not in `allowed`.
void checkKeys(Checker& c, const Json& obj, const Place& at,
               const std::vector<std::string>& allowed);
// The same, in the same one pass over the object: `found[k]` is the member named allowed[k], or
// null when the object does not have it.
void keyedMembers(Checker& c, const Json& obj, const Place& at,
                  const std::vector<std::string>& allowed, std::vector<const Json*>& found);
bool expectObject(Checker& c, const Json& v, const Place& at, const std::string& what);
bool expectArray(Checker& c, const Json& v, const Place& at, const std::string& what);
std::optional<std::string> text(Checker& c, const Json& v, const Place& at);
// Free text ("source", "notes"): a string or an array of strings.
void freeText(Checker& c, const Json& v, const Place& at);
// The free text any object may carry.
void freeTexts(Checker& c, const Json& obj, const Place& at);
// An object's own keys, then the free text it may carry.
std::vector<std::string> withFreeText(std::vector<std::string> keys);
// A key an object must have; `means` says what it gives.
const Json* required(Checker& c, const Json& obj, const Place& at, const std::string& key,
                     const std::string& means);
// The same, for a member already looked up (`v`, null when missing).
const Json* required(Checker& c, const Json* v, const Place& at, const std::string& key,
                     const std::string& means);
std::optional<std::int64_t> integer(Checker& c, const Json& v, const Place& at, std::int64_t lo,
                                    std::int64_t hi);
std::optional<std::int64_t> integer(Checker& c, const Json& v, const Place& at);
// A 64-bit real: a JSON number, or one of the strings "NaN", "-NaN", "Infinity", "-Infinity";
// null stands for the missing-value marker where the routine compares with it.
std::optional<double> real(Checker& c, const Json& v, const Place& at, bool markerAware,
                           double marker);
// Text that must fit a number of 4-character cells, in printable ASCII.
bool fitsCells(Checker& c, const std::string& s, const Place& at, const std::string& what,
               std::size_t maxChars, std::size_t cells, bool mayBeEmpty);

}  // namespace vorax::cli
