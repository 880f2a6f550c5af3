// Reading a problem file as a stream of JSON events, never as one document in memory.
//
// The parser hands each value to a Consumer, which says for each value what to do with it:
// skip it, build it (a small value such as one pair entry, delivered whole once it is read),
// or stream it (a container whose members are handed over one by one, such as a list of four
// million pair entries). Memory therefore follows the largest single entry, not the file.
//
// Two parsers read the text. RapidJSON's reader, the faster, reads every file first; where it
// stops on a fault, or on text it reads otherwise than the tool's rules or cannot place (a lone
// low surrogate escape, a NUL byte after the document, a number beyond a 64-bit real, among
// others), the reading is done again from the start with nlohmann-json's, whose refusals and
// descriptions the messages give.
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

// A value taken with Build, read whole: its values in document order, each container before its
// members, kept flat in storage that is used again for the next value. json() gives it as a JSON
// document, made only when asked for; a consumer that reads entries by the million reads the
// values themselves.
class BuiltValue {
 public:
  enum class Type : std::uint8_t { Null, Boolean, Integer, Unsigned, Real, String, Object, Array };
  struct Node {
    Type type = Type::Null;
    bool boolean = false;
    std::uint32_t end = 0;                   // the index after the value and its members
    std::size_t keyAt = 0, keyLength = 0;    // a member's key, in the text store
    std::size_t textAt = 0, textLength = 0;  // a string's text
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double real = 0;
  };

  std::size_t size() const { return nodes_.size(); }
  const Node& operator[](std::size_t k) const { return nodes_[k]; }
  std::string_view key(std::size_t k) const { return chars(nodes_[k].keyAt, nodes_[k].keyLength); }
  std::string_view text(std::size_t k) const {
    return chars(nodes_[k].textAt, nodes_[k].textLength);
  }
  // The index after value k: its next sibling (the end of a container still being read is the
  // end of what is read).
  std::size_t next(std::size_t k) const {
    return nodes_[k].end != 0 ? nodes_[k].end : nodes_.size();
  }
  // Container k's member `key` or element `index`, or npos.
  std::size_t member(std::size_t k, std::string_view key) const;
  std::size_t element(std::size_t k, std::size_t index) const;
  // A number's value as a 64-bit real, as the JSON document gives it.
  double number(std::size_t k) const;
  bool isNumber(std::size_t k) const {
    const Type t = nodes_[k].type;
    return t == Type::Integer || t == Type::Unsigned || t == Type::Real;
  }

  const Json& json() const;

 private:
  friend struct EventReaderHandler;
  std::string_view chars(std::size_t at, std::size_t length) const {
    return std::string_view(chars_).substr(at, length);
  }
  std::vector<Node> nodes_;
  std::string chars_;
  mutable std::optional<Json> json_;
};

class Consumer {
 public:
  virtual ~Consumer() = default;
  // What to do with the value at `at`, which is about to be read.
  virtual Take take(const Place& at, ValueKind kind) = 0;
  // A value taken with Build, read whole.
  virtual void built(const Place& at, const BuiltValue& value) = 0;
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
  // Unsure: RapidJSON's reader stopped where nlohmann-json's must decide (see above).
  enum class What { None, Syntax, NumberRange, Input, Unsure } what = What::None;
  Position at;
  std::string pointer;  // NumberRange: the number's place
  std::string text;     // Syntax: the parser's description; NumberRange: the number; Input: why
};

// Which parser reads the text: RapidJSON's, or nlohmann-json's for the text it does not decide.
enum class Parser { RapidJson, Nlohmann };

struct EventReaderHandler;

// Reads a JSON document from `file` (or from `text` when file is null) and hands its values to
// `consumer`. Returns false with `failure` set when the text is not JSON, holds a number beyond
// a 64-bit real, or cannot be read (with RapidJSON: Unsure instead of the first two). While a
// consumer callback runs, locate() gives the position of any place of the value being handled.
// With `keep`, what is read from `file` is also kept there (standard input, which a second pass
// cannot read again); what it holds already is read first, then the rest of `file`.
class EventReader {
 public:
  EventReader(Consumer& consumer, const InputFile* file, std::string_view text,
              std::string* keep = nullptr, Parser parser = Parser::RapidJson);
  ~EventReader();
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  bool read(ReadFailure& failure);
  Position locate(const Place& at) const;
  // During Consumer::take(): where the value about to be read starts.
  Position current() const;

 private:
  EventReaderHandler* handler_;
  Parser parser_;
};

}  // namespace vorax::cli
