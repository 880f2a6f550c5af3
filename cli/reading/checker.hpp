// Checking the values of a problem file: the collector of errors and notes, and the checks of
// single JSON values (types, ranges, text that must fit the host's cells) that every section
// shares.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // A note; `kind` groups notes of one rule, each kind showing at most kMaxNotesShown.
  void note(const Place& at, int kind, const std::string& what);
  void noteIn(const std::string& file, Position at, int kind, const std::string& what);
  // A note whose place is given whole (message included).
  void noteAt(Diagnostic d, int kind);
  // The notes kept so far, and the last of them (a note past its kind's limit is only counted).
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
