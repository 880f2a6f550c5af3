// Reading a problem file as a stream of JSON events, never as one document in memory.
//
// The parser hands each value to a Consumer, which says for each value what to do with it:
// skip it, build it (a small value such as one pair entry, delivered whole once it is read),
// or stream it (a container whose members are handed over one by one, such as a list of four
// million pair entries). Memory therefore follows the largest single entry, not the file.
//
// Every value's place is kept as a JSON pointer that is spelled out only when a message needs
// it, and its position (line and column) is taken from the bytes the parser reads.
#pragma once

#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/input_file.hpp"
#include "core/problem.hpp"

namespace vorax::cli {

using Json = nlohmann::ordered_json;

// A place in the document: the root, a member of an object or an element of an array. Places
// refer to their parent, so one costs nothing until it is spelled out as a JSON pointer; a
// place lives no longer than the places it was made from.
class Place {
 public:
  Place() = default;  // the document's root
  Place operator/(std::string_view key) const { return Place(this, key, 0, Kind::Member); }
  Place operator/(std::size_t index) const { return Place(this, {}, index, Kind::Element); }
  Place operator/(int index) const { return *this / static_cast<std::size_t>(index); }

  bool isRoot() const { return kind_ == Kind::Root; }
  bool isMember() const { return kind_ == Kind::Member; }
  bool isElement() const { return kind_ == Kind::Element; }
  std::string_view key() const { return key_; }
  std::size_t index() const { return index_; }
  const Place* parent() const { return parent_; }
  std::size_t depth() const;

  // The JSON pointer, "" for the root: "/nrtl/pairs/3/alpha".
  std::string pointer() const;

 private:
  enum class Kind { Root, Member, Element };
  Place(const Place* parent, std::string_view key, std::size_t index, Kind kind)
      : parent_(parent), key_(key), index_(index), kind_(kind) {}
  const Place* parent_ = nullptr;
  std::string_view key_;
  std::size_t index_ = 0;
  Kind kind_ = Kind::Root;
};

// One token of a JSON pointer, escaped ("~" as "~0", "/" as "~1").
std::string pointerToken(std::string_view token);

enum class ValueKind { Object, Array, Scalar };
enum class Take { Skip, Build, Stream };

class Consumer {
 public:
  virtual ~Consumer() = default;
  // What to do with the value at `at`, which is about to be read.
  virtual Take take(const Place& at, ValueKind kind) = 0;
  // A value taken with Build, read whole.
  virtual void built(const Place& at, const Json& value) = 0;
  // A value taken with Build that holds more than kMaxBuiltNodes values; it is not delivered.
  virtual void tooLarge(const Place& at) = 0;
  // A streamed container has ended.
  virtual void ended(const Place& at) = 0;
  // A key given twice in one object (`pointer` names the member); its second value is skipped.
  virtual void duplicateKey(const std::string& pointer, Position at) = 0;
  // Whether the reading is to end here (the consumer has what it needs, or must start over).
  virtual bool stopped() const { return false; }
};

// The most values one built value may hold (an entry, the host object, a list of gate answers).
inline constexpr std::size_t kMaxBuiltNodes = 1u << 20;

// How reading the document ended, when it did not end well.
struct ReadFailure {
  enum class What { None, Syntax, NumberRange, Input } what = What::None;
  Position at;
  std::string pointer;  // NumberRange: the number's place
  std::string text;     // Syntax: the parser's description; NumberRange: the number; Input: why
};

// Reads a JSON document from `file` (or from `text` when file is null) and hands its values to
// `consumer`. Returns false with `failure` set when the text is not JSON, holds a number beyond
// a 64-bit real, or cannot be read. While a consumer callback runs, locate() gives the position
// of any place of the value being handled. With `keep`, what is read from `file` is also kept
// there (standard input, which a second pass cannot read again).
class EventReader {
 public:
  EventReader(Consumer& consumer, const InputFile* file, std::string_view text,
              std::string* keep = nullptr);
  ~EventReader();
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  bool read(ReadFailure& failure);
  Position locate(const Place& at) const;
  // During Consumer::take(): where the value about to be read starts.
  Position current() const;

  struct Handler;

 private:
  friend struct Handler;
  Handler* handler_;
};

}  // namespace vorax::cli
