#include "reading/json_events.hpp"

#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

namespace vorax::cli {

// ---- Places ---------------------------------------------------------------------------------

std::size_t Place::depth() const {
  std::size_t d = 0;
  for (const Place* p = this; !p->isRoot(); p = p->parent_) ++d;
  return d;
}

std::string pointerToken(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Place::pointer() const {
  std::vector<const Place*> chain;
  for (const Place* p = this; !p->isRoot(); p = p->parent_) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += '/';
    out += (*it)->isMember() ? pointerToken((*it)->key_) : std::to_string((*it)->index_);
  }
  return out;
}

namespace {

// ---- The bytes, with the position of every value ---------------------------------------------

// The parsers' input, read in blocks from a file or taken from memory. For nlohmann-json, which
// reads it a byte at a time, it also follows the text just far enough to know where each value
// starts: a value's first byte is a quote, a bracket, a digit, a minus or the first letter of a
// literal, outside strings and after a delimiter. When the parser reports a value, the last such
// start is that value's start (after a number the parser has read one byte further, which is
// never the start of a value in valid JSON).
class ByteSource {
 public:
  // With `keep`, what it holds already (standard input read before) is read first, then the file.
  ByteSource(const InputFile* file, std::string_view text, std::string* keep) : keep_(keep) {
    if (file) {
      keptBefore_ = keep ? keep->size() : 0;
      reader_.emplace(*file, keptBefore_);
      buffer_ = std::make_unique<char[]>(kBlock);
      fill();
    } else {
      data_ = text.data();
      size_ = text.size();
    }
  }

  bool atEnd() const { return next_ >= size_; }
  char current() const { return data_[next_]; }
  void advance() {
    follow(static_cast<unsigned char>(data_[next_]));
    ++next_;
    ++offset_;
    if (next_ >= size_ && reader_) fill();
  }

  Position valueStart() const { return start_; }
  // Block by block, without the follower (RapidJSON's stream): the bytes at hand, then the next
  // block once they are read (none at the end).
  std::string_view block() const { return {data_, size_}; }
  void nextBlock() {
    if (reader_) {
      fill();
    } else {
      size_ = 0;
    }
  }
  // The position of the last byte read (of the end, when every byte has been read).
  Position lastByte() const {
    const std::int64_t column = last_ - lineStart_ + 1;
    return {line_, column > 0 ? column : 1};
  }
  const BlockReader* reader() const { return reader_ ? &*reader_ : nullptr; }
  // The bytes at hand before the first is read: the text's first block.
  std::string_view start() const { return {data_, size_}; }
  // The last byte read (-1 before the first).
  int lastValue() const { return lastValue_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;

  void fill() {
    if (keptRead_ < keptBefore_) {
      data_ = keep_->data() + keptRead_;
      size_ = std::min(kBlock, keptBefore_ - keptRead_);
      keptRead_ += size_;
      next_ = 0;
      return;
    }
    size_ = reader_->read(buffer_.get(), kBlock);
    data_ = buffer_.get();
    next_ = 0;
    if (keep_) keep_->append(data_, size_);
  }

  // Every byte passes here: one table look-up instead of eleven comparisons.
  static constexpr std::array<bool, 256> kDelimiters = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view(" \t\n\r,:{}[]\"")) table[c] = true;
    return table;
  }();
  static bool delimiter(unsigned char c) { return kDelimiters[c]; }

  void follow(unsigned char c) {
    last_ = offset_;
    lastValue_ = c;
    if (inString_) {
      if (escape_) {
        escape_ = false;
      } else if (c == '\\') {
        escape_ = true;
      } else if (c == '"') {
        inString_ = false;
      }
    } else if (!(inBare_ && !delimiter(c))) {
      inBare_ = false;
      if (c == '"' || c == '{' || c == '[') {
        mark();
        inString_ = c == '"';
      } else if ((c >= '0' && c <= '9') || c == '-' || c == 't' || c == 'f' || c == 'n') {
        mark();
        inBare_ = true;
      }
    }
    if (c == '\n') {
      ++line_;
      lineStart_ = offset_ + 1;
    }
    // A leading byte-order mark (which the parser skips) is invisible: columns count after it.
    if (offset_ < 3 && offset_ == bomBytes_ &&
        c == static_cast<unsigned char>("\xEF\xBB\xBF"[offset_]) && ++bomBytes_ == 3) {
      lineStart_ = 3;
    }
  }
  void mark() { start_ = {line_, offset_ - lineStart_ + 1}; }

  std::string* keep_;
  std::size_t keptBefore_ = 0, keptRead_ = 0;
  std::optional<BlockReader> reader_;
  std::unique_ptr<char[]> buffer_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t next_ = 0;
  std::int64_t offset_ = 0;
  std::int64_t last_ = 0;
  std::int64_t line_ = 1;
  std::int64_t lineStart_ = 0;
  bool inString_ = false;
  bool escape_ = false;
  bool inBare_ = false;
  int lastValue_ = -1;
  std::int64_t bomBytes_ = 0;
  Position start_;
};

// The parser reads through this iterator, one byte at a time.
class ByteIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  ByteIterator() = default;
  explicit ByteIterator(ByteSource* source) : source_(source) {}
  char operator*() const { return source_->current(); }
  ByteIterator& operator++() {
    source_->advance();
    return *this;
  }
  ByteIterator operator++(int) {
    ByteIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const ByteIterator& other) const { return ended() == other.ended(); }

 private:
  bool ended() const { return source_ == nullptr || source_->atEnd(); }
  ByteSource* source_ = nullptr;
};

}  // namespace

// ---- Built values -------------------------------------------------------------------------------

std::size_t BuiltValue::member(std::size_t k, std::string_view name) const {
  if (nodes_[k].type != Type::Object) return std::string::npos;
  for (std::size_t c = k + 1, end = next(k); c < end; c = next(c)) {
    if (key(c) == name) return c;
  }
  return std::string::npos;
}

std::size_t BuiltValue::element(std::size_t k, std::size_t index) const {
  if (nodes_[k].type != Type::Array) return std::string::npos;
  std::size_t c = k + 1;
  for (const std::size_t end = next(k); c < end && index > 0; c = next(c)) --index;
  return c < next(k) ? c : std::string::npos;
}

double BuiltValue::number(std::size_t k) const {
  const Node& n = nodes_[k];
  switch (n.type) {
    case Type::Integer:
      return static_cast<double>(n.integer);
    case Type::Unsigned:
      return static_cast<double>(n.unsignedInteger);
    default:
      return n.real;
  }
}

const Json& BuiltValue::json() const {
  if (json_) return *json_;
  // Each value where its container's members go; the containers open on the way, by index.
  json_.emplace();
  std::vector<std::pair<Json*, std::size_t>> open;  // the container and its end
  for (std::size_t k = 0; k < nodes_.size(); ++k) {
    while (!open.empty() && k >= open.back().second) open.pop_back();
    const Node& n = nodes_[k];
    Json value;
    switch (n.type) {
      case Type::Null:
        break;
      case Type::Boolean:
        value = n.boolean;
        break;
      case Type::Integer:
        value = n.integer;
        break;
      case Type::Unsigned:
        value = n.unsignedInteger;
        break;
      case Type::Real:
        value = n.real;
        break;
      case Type::String:
        value = std::string(text(k));
        break;
      case Type::Object:
        value = Json::object();
        break;
      case Type::Array:
        value = Json::array();
        break;
    }
    Json* slot = nullptr;
    if (open.empty()) {
      *json_ = std::move(value);
      slot = &*json_;
    } else if (open.back().first->is_object()) {
      slot = &(*open.back().first)[std::string(key(k))];
      *slot = std::move(value);
    } else {
      open.back().first->push_back(std::move(value));
      slot = &open.back().first->back();
    }
    if (n.type == Type::Object || n.type == Type::Array) open.emplace_back(slot, next(k));
  }
  return *json_;
}

// ---- The events, whichever parser reads them ---------------------------------------------------

// A scalar as the parser hands it over; a string's text stays the parser's.
struct Scalar {
  BuiltValue::Type type = BuiltValue::Type::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double real = 0;
  std::string_view text;
};

struct EventReaderHandler {
  EventReaderHandler(Consumer& c, const InputFile* file, std::string_view text, std::string* keep)
      : consumer(c), source(file, text, keep) {}

  // A streamed container.
  struct Frame {
    Place place;
    Position at;
    bool object;
    std::string key;  // the member being read
    std::size_t next = 0;
    std::unordered_set<std::string> keys;
    bool skipNext = false;  // the member's key was given twice
  };

  Consumer& consumer;
  ByteSource source;
  std::deque<Frame> frames;

  // A value being skipped: how many containers deep, and where in it the parser is (so that a
  // number out of range can be named even there).
  std::size_t skipDepth = 0;
  struct SkipFrame {
    bool object;
    std::string key;
    std::size_t next;
  };
  std::vector<SkipFrame> skipPath;
  std::string skipBase;

  // A value being built.
  bool building = false;
  std::optional<Place> buildPlace;
  BuiltValue built;
  struct Open {
    std::size_t node;
    std::size_t members = 0;
  };
  std::vector<Open> buildStack;          // the containers of the built value still open
  std::vector<Position> buildPositions;  // of every value of the built one, in document order
  static constexpr std::size_t kKeptPositions = 1024;
  static constexpr std::size_t kKeptChars = 1 << 16;
  std::size_t buildKeyAt = 0, buildKeyLength = 0;  // the key of the member to come
  std::size_t buildSkip = 0;  // a member whose key was given twice, being left out
  bool buildTooLarge = false;
  // A duplicate member of a built object: its value is left out whole.
  bool skipBuiltMember = false;

  ReadFailure failure;
  const Place* taking = nullptr;  // during Consumer::take(): the place of the value to be read
  Position start;                 // of the value or key the parser tells of

  bool isObject(const Open& o) const { return built[o.node].type == BuiltValue::Type::Object; }
  std::string_view buildKey() const {
    return std::string_view(built.chars_).substr(buildKeyAt, buildKeyLength);
  }

  // -- where the next value goes --

  Place childPlace() {
    if (frames.empty()) return Place();
    Frame& f = frames.back();
    return f.object ? f.place / std::string_view(f.key) : f.place / f.next;
  }

  // Before a value (a scalar or the start of a container).
  void begin(ValueKind kind, const Scalar* scalar) {
    const bool container = kind != ValueKind::Scalar;
    if (skipDepth > 0) {
      SkipFrame& f = skipPath.back();
      if (!f.object) ++f.next;
      if (container) {
        ++skipDepth;
        skipPath.push_back({kind == ValueKind::Object, {}, 0});
      }
      return;
    }
    if (building) {
      add(kind, scalar);
      return;
    }
    Frame* parent = frames.empty() ? nullptr : &frames.back();
    bool skip = false;
    if (parent && parent->skipNext) {
      skip = true;
      parent->skipNext = false;
    }
    const Place at = childPlace();
    const Position at0 = start;
    Take take = Take::Skip;
    if (!skip) {
      // A scalar cannot be streamed.
      taking = &at;
      take = consumer.take(at, kind);
      taking = nullptr;
      if (take == Take::Stream && !container) take = Take::Build;
    }
    if (parent && !parent->object) ++parent->next;
    switch (take) {
      case Take::Skip:
        if (container) {
          skipDepth = 1;
          skipBase = at.pointer();
          skipPath.clear();
          skipPath.push_back({kind == ValueKind::Object, {}, 0});
        }
        return;
      case Take::Stream:
        frames.push_back({at, at0, kind == ValueKind::Object, {}, 0, {}, false});
        return;
      case Take::Build:
        building = true;
        buildPlace.emplace(at);
        built.nodes_.clear();
        built.chars_.clear();
        built.json_.reset();
        buildStack.clear();
        buildPositions.clear();
        buildKeyAt = buildKeyLength = 0;
        buildSkip = 0;
        buildTooLarge = false;
        add(kind, scalar);
        return;
    }
  }

  // A value of the one being built.
  void add(ValueKind kind, const Scalar* scalar) {
    const bool container = kind != ValueKind::Scalar;
    if (buildSkip > 0) {
      if (container) ++buildSkip;
      return;
    }
    if (buildPositions.size() >= kMaxBuiltNodes) {
      buildTooLarge = true;
      buildSkip = container ? 1 : 0;
      if (!container && buildStack.empty()) finishBuild();
      return;
    }
    buildPositions.push_back(start);
    BuiltValue::Node n;
    if (kind == ValueKind::Object) {
      n.type = BuiltValue::Type::Object;
    } else if (kind == ValueKind::Array) {
      n.type = BuiltValue::Type::Array;
    } else {
      n.type = scalar->type;
      n.boolean = scalar->boolean;
      n.integer = scalar->integer;
      n.unsignedInteger = scalar->unsignedInteger;
      n.real = scalar->real;
      if (n.type == BuiltValue::Type::String) {
        n.textAt = built.chars_.size();
        n.textLength = scalar->text.size();
        built.chars_.append(scalar->text);
      }
    }
    const std::size_t index = built.nodes_.size();
    if (!container) n.end = static_cast<std::uint32_t>(index + 1);
    if (!buildStack.empty()) {
      Open& parent = buildStack.back();
      ++parent.members;
      if (isObject(parent)) {
        n.keyAt = buildKeyAt;
        n.keyLength = buildKeyLength;
      }
    }
    built.nodes_.push_back(n);
    if (container) {
      buildStack.push_back({index, 0});
    } else if (buildStack.empty()) {
      finishBuild();
    }
  }

  void finishBuild() {
    // Still building while the consumer looks at the value, so that locate() finds its places.
    if (buildTooLarge) {
      consumer.tooLarge(*buildPlace);
    } else {
      consumer.built(*buildPlace, built);
    }
    building = false;
    // Entries are small and come by the million: keep the room for the next one, unless a
    // large value took it.
    built.json_.reset();
    built.nodes_.clear();
    built.chars_.clear();
    buildPositions.clear();
    if (buildPositions.capacity() > kKeptPositions) {
      buildPositions.shrink_to_fit();
      built.nodes_.shrink_to_fit();
    }
    if (built.chars_.capacity() > kKeptChars) built.chars_.shrink_to_fit();
    buildPlace.reset();
  }

  // After a container's last member.
  void end() {
    if (skipDepth > 0) {
      --skipDepth;
      skipPath.pop_back();
      return;
    }
    if (building) {
      if (buildSkip > 0) {
        if (--buildSkip > 0 || !buildTooLarge || !buildStack.empty()) return;
        // The too-large value itself was the container left out.
        finishBuild();
        return;
      }
      built.nodes_[buildStack.back().node].end = static_cast<std::uint32_t>(built.nodes_.size());
      buildStack.pop_back();
      if (buildStack.empty()) finishBuild();
      return;
    }
    const Place at = frames.back().place;
    consumer.ended(at);
    frames.pop_back();
  }

  void onKey(std::string_view k) {
    if (skipDepth > 0) {
      skipPath.back().key = k;
      return;
    }
    if (building) {
      if (buildSkip > 0) return;
      if (built.member(buildStack.back().node, k) != std::string::npos) {
        // Left out whole, so that the positions stay in step with the members kept.
        consumer.duplicateKey(builtPointer() + "/" + pointerToken(k), start);
        skipBuiltMember = true;
        return;
      }
      buildKeyAt = built.chars_.size();
      buildKeyLength = k.size();
      built.chars_.append(k);
      return;
    }
    Frame& f = frames.back();
    f.key = k;
    if (!f.keys.insert(f.key).second) {
      consumer.duplicateKey((f.place / std::string_view(f.key)).pointer(), start);
      f.skipNext = true;
    }
  }

  // The pointer of the innermost open container of the built value. Each open container is
  // the last member or element of the one around it.
  std::string builtPointer() const {
    std::string out = buildPlace->pointer();
    for (std::size_t k = 1; k < buildStack.size(); ++k) {
      const Open& parent = buildStack[k - 1];
      out += '/';
      out += isObject(parent) ? pointerToken(built.key(buildStack[k].node))
                              : std::to_string(parent.members - 1);
    }
    return out;
  }

  // The place of the value the parser is reading.
  std::string pendingPointer() {
    if (skipDepth > 0) {
      std::string out = skipBase;
      for (std::size_t k = 0; k < skipPath.size(); ++k) {
        const SkipFrame& f = skipPath[k];
        const bool innermost = k + 1 == skipPath.size();
        out += "/" +
               (f.object ? pointerToken(f.key) : std::to_string(innermost ? f.next : f.next - 1));
      }
      return out;
    }
    if (!building || buildStack.empty()) return childPlace().pointer();
    const Open& open = buildStack.back();
    return builtPointer() + "/" +
           (isObject(open) ? pointerToken(buildKey()) : std::to_string(open.members));
  }

  // -- positions --

  Position locate(const Place& at) const {
    // The tokens from the nearest place that is a streamed container or the built value.
    std::vector<const Place*> chain;
    for (const Place* p = &at; p != nullptr; p = p->parent()) {
      if (p == taking) return start;
      if (building && buildPlace && p == &*buildPlace) return locateInBuilt(chain);
      for (const Frame& f : frames) {
        if (&f.place == p) return f.at;
      }
      if (p->isRoot()) break;
      chain.push_back(p);
    }
    // Not a place of what is being read: compare by pointer with the open containers.
    const std::string pointer = at.pointer();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      if (it->place.pointer() == pointer) return it->at;
    }
    return {};
  }

  // `chain` holds the tokens below the built value's root, innermost first.
  Position locateInBuilt(const std::vector<const Place*>& chain) const {
    if (built.size() == 0) return {};
    std::size_t node = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Place& p = **it;
      std::size_t next = std::string::npos;
      if (p.isMember()) {
        next = built.member(node, p.key());
      } else if (p.isElement()) {
        next = built.element(node, p.index());
      }
      if (next == std::string::npos) break;  // not there: the place of the value that lacks it
      node = next;
    }
    return node < buildPositions.size() ? buildPositions[node] : Position{};
  }

  // -- the events --

  bool scalar(const Scalar& v) {
    if (skipBuiltMember) {
      skipBuiltMember = false;
      return true;
    }
    begin(ValueKind::Scalar, &v);
    return !consumer.stopped();
  }
  bool open(ValueKind kind) {
    if (skipBuiltMember) {
      skipBuiltMember = false;
      buildSkip = 1;
      return true;
    }
    begin(kind, nullptr);
    return !consumer.stopped();
  }
  bool close() {
    end();
    return !consumer.stopped();
  }
  bool key(std::string_view k) {
    onKey(k);
    return !consumer.stopped();
  }
};

namespace {

Scalar stringScalar(std::string_view s) {
  Scalar v;
  v.type = BuiltValue::Type::String;
  v.text = s;
  return v;
}

// ---- nlohmann-json --------------------------------------------------------------------------

// nlohmann-json's SAX interface over the events; its refusals become the reading's failure.
struct NlohmannEvents {
  EventReaderHandler& h;

  // Where the value or key told of starts, by the byte follower.
  EventReaderHandler& at() {
    h.start = h.source.valueStart();
    return h;
  }
  bool null() { return at().scalar(Scalar{}); }
  bool boolean(bool b) {
    Scalar v;
    v.type = BuiltValue::Type::Boolean;
    v.boolean = b;
    return at().scalar(v);
  }
  bool number_integer(Json::number_integer_t x) {
    Scalar v;
    v.type = BuiltValue::Type::Integer;
    v.integer = x;
    return at().scalar(v);
  }
  bool number_unsigned(Json::number_unsigned_t x) {
    Scalar v;
    v.type = BuiltValue::Type::Unsigned;
    v.unsignedInteger = x;
    return at().scalar(v);
  }
  bool number_float(Json::number_float_t x, const Json::string_t&) {
    Scalar v;
    v.type = BuiltValue::Type::Real;
    v.real = x;
    return at().scalar(v);
  }
  bool string(Json::string_t& s) { return at().scalar(stringScalar(s)); }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return at().open(ValueKind::Object); }
  bool start_array(std::size_t) { return at().open(ValueKind::Array); }
  bool end_object() { return h.close(); }
  bool end_array() { return h.close(); }
  bool key(Json::string_t& k) { return at().key(k); }

  bool parse_error(std::size_t, const std::string& lastToken, const Json::exception& e) {
    ReadFailure& failure = h.failure;
    if (const BlockReader* r = h.source.reader(); r && r->failed()) {
      failure.what = ReadFailure::What::Input;
      failure.text = r->failure("the file");
      return false;
    }
    // A number too large for a 64-bit real is well-formed JSON: name its place instead.
    if (e.id == kNumberOverflow) {
      failure.what = ReadFailure::What::NumberRange;
      failure.at = h.source.valueStart();
      failure.text = lastToken;
      failure.pointer = h.pendingPointer();
      return false;
    }
    failure.what = ReadFailure::What::Syntax;
    failure.at = h.source.lastByte();
    // The parser takes a NUL byte for the end of its input: say what it is instead.
    if (h.source.lastValue() == 0) {
      failure.text = kNulByte;
      return false;
    }
    // The parser's own description follows its position: "... column 3: syntax error ...".
    std::string what = e.what();
    const auto colon = what.find(": ", what.find("column "));
    failure.text = colon == std::string::npos ? what : what.substr(colon + 2);
    return false;
  }

  static constexpr int kNumberOverflow = 406;
  static constexpr const char* kNulByte = "a NUL byte; a problem file is JSON text";
};

// ---- RapidJSON --------------------------------------------------------------------------------

// A number's text as nlohmann-json reads it: without a fraction or an exponent an integer, signed
// when negative, when it fits 64 bits; else a 64-bit real, correctly rounded (std::from_chars, as
// strtod rounds; strtod itself where from_chars refuses: underflow to zero or a subnormal).
// False: beyond a 64-bit real.
bool numberOf(std::string_view s, Scalar& v) {
  const char* first = s.data();
  const char* last = first + s.size();
  bool integral = true;
  for (char c : s) integral = integral && c != '.' && c != 'e' && c != 'E';
  if (integral) {
    if (s.front() == '-') {
      const auto [end, error] = std::from_chars(first, last, v.integer);
      if (error == std::errc() && end == last) {
        v.type = BuiltValue::Type::Integer;
        return true;
      }
    } else {
      const auto [end, error] = std::from_chars(first, last, v.unsignedInteger);
      if (error == std::errc() && end == last) {
        v.type = BuiltValue::Type::Unsigned;
        return true;
      }
    }
  }
  v.type = BuiltValue::Type::Real;
  const auto [end, error] = std::from_chars(first, last, v.real);
  if (error == std::errc() && end == last) return true;
  const std::string text(s);
  errno = 0;
  v.real = std::strtod(text.c_str(), nullptr);
  return !(errno == ERANGE && (v.real == HUGE_VAL || v.real == -HUGE_VAL));
}

// A UTF-16 surrogate's code, which only a \u escape can give RapidJSON (it refuses the bytes in
// the text); nlohmann-json refuses a lone one, RapidJSON takes a lone low one.
bool holdsSurrogate(std::string_view s) {
  for (std::size_t k = 0; k + 1 < s.size(); ++k) {
    if (s[k] == '\xED' && (static_cast<unsigned char>(s[k + 1]) & 0xE0) == 0xA0) return true;
  }
  return false;
}

// RapidJSON reads through this stream, which does no more with each byte than count line breaks
// and backslashes. Where a value starts is worked out when RapidJSON tells of it, from where it
// ends: no value but a container holds a line break, and a string without a backslash is as long
// as its text. A NUL byte tells RapidJSON the text has ended, whether it has or not: atEnd() tells
// which.
class RapidStream {
 public:
  using Ch = char;
  explicit RapidStream(ByteSource& source) : source_(source) { take(source.block()); }

  Ch Peek() const { return next_ == end_ ? '\0' : *next_; }
  Ch Take() {
    if (next_ == end_) return '\0';
    const Ch c = *next_;
    if (c == '\n') {
      ++line_;
      lineStart_ = offset() + 1;
    }
    backslashes_ += c == '\\';
    if (++next_ == end_) {
      base_ += static_cast<std::int64_t>(end_ - begin_);
      source_.nextBlock();
      take(source_.block());
    }
    return c;
  }
  std::size_t Tell() const { return static_cast<std::size_t>(offset()); }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

  bool atEnd() const { return next_ == end_; }
  // A leading byte-order mark, skipped; columns count after it. False when the text starts with
  // only a part of one.
  bool skipByteOrderMark() {
    const std::string_view mark = "\xEF\xBB\xBF";
    std::size_t k = 0;
    while (k < mark.size() && Peek() == mark[k]) {
      Take();
      ++k;
    }
    if (k == mark.size()) lineStart_ = 3;
    return k == 0 || k == mark.size();
  }

  // The start of the value whose last byte was the last taken, `length` bytes long.
  Position endingHere(std::size_t length) {
    backslashesSeen_ = backslashes_;
    return at(offset() - static_cast<std::int64_t>(length));
  }
  // The start of the container whose bracket is the next byte.
  Position startingHere() { return at(offset()); }
  // The start of the string (or key) whose closing quote was the last byte taken, `length` bytes
  // of text; nullopt when it is out of reach (a string with escapes that began in an earlier
  // block).
  std::optional<Position> stringEndingHere(std::size_t length) {
    if (backslashes_ == backslashesSeen_) return endingHere(length + 2);
    backslashesSeen_ = backslashes_;
    // The opening quote is the last quote before the closing one that no backslash escapes (the
    // run of backslashes before it is even), since every quote inside the string is escaped.
    if (next_ == begin_) return std::nullopt;  // the closing quote ended the block before
    const char* q = next_ - 1;
    while (q > begin_) {
      --q;
      if (*q != '"') continue;
      const char* b = q;
      while (b > begin_ && b[-1] == '\\') --b;
      if (b == begin_) return std::nullopt;  // the run may go on in the block before
      if ((q - b) % 2 == 0) return at(base_ + (q - begin_));
    }
    return std::nullopt;
  }

 private:
  void take(std::string_view block) {
    begin_ = next_ = block.data();
    end_ = begin_ + block.size();
  }
  std::int64_t offset() const { return base_ + (next_ - begin_); }
  Position at(std::int64_t offset) const { return {line_, offset - lineStart_ + 1}; }

  ByteSource& source_;
  const char* begin_ = nullptr;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  std::int64_t base_ = 0;  // the offset of the block's first byte
  std::int64_t line_ = 1;
  std::int64_t lineStart_ = 0;
  std::uint64_t backslashes_ = 0, backslashesSeen_ = 0;
};

struct RapidEvents : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidEvents> {
  RapidEvents(EventReaderHandler& handler, RapidStream& stream) : h(handler), in(stream) {}
  EventReaderHandler& h;
  RapidStream& in;
  bool unsure = false;  // stopped for nlohmann-json to decide

  EventReaderHandler& at(Position p) {
    h.start = p;
    return h;
  }
  bool Null() { return at(in.endingHere(4)).scalar(Scalar{}); }
  bool Bool(bool b) {
    Scalar v;
    v.type = BuiltValue::Type::Boolean;
    v.boolean = b;
    return at(in.endingHere(b ? 4 : 5)).scalar(v);
  }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    Scalar v;
    if (!numberOf(std::string_view(s, n), v)) return doubt();
    return at(in.endingHere(n)).scalar(v);
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    const std::string_view text(s, n);
    const auto start = in.stringEndingHere(n);
    if (!start || holdsSurrogate(text)) return doubt();
    return at(*start).scalar(stringScalar(text));
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    const std::string_view text(s, n);
    const auto start = in.stringEndingHere(n);
    if (!start || holdsSurrogate(text)) return doubt();
    return at(*start).key(text);
  }
  // Told before the bracket is taken.
  bool StartObject() { return at(in.startingHere()).open(ValueKind::Object); }
  bool StartArray() { return at(in.startingHere()).open(ValueKind::Array); }
  bool EndObject(rapidjson::SizeType) { return h.close(); }
  bool EndArray(rapidjson::SizeType) { return h.close(); }

  bool doubt() {
    unsure = true;
    return false;
  }
};

}  // namespace

EventReader::EventReader(Consumer& consumer, const InputFile* file, std::string_view text,
                         std::string* keep, Parser parser)
    : handler_(new EventReaderHandler(consumer, file, text, keep)), parser_(parser) {}

EventReader::~EventReader() { delete handler_; }

bool EventReader::read(ReadFailure& failure) {
  EventReaderHandler& h = *handler_;
  // UTF-16 and UTF-32 text named as such, not as the syntax error its first bytes make.
  if (std::string wide = wideTextError(h.source.start()); !wide.empty()) {
    failure.what = ReadFailure::What::Input;
    failure.text = std::move(wide);
    return false;
  }
  bool ok = false;
  if (parser_ == Parser::RapidJson) {
    RapidStream stream(h.source);
    RapidEvents events(h, stream);
    // nlohmann-json skips a byte-order mark, and refuses a part of one.
    bool stopped = false;
    if (stream.skipByteOrderMark()) {
      rapidjson::Reader reader;
      constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag |
                                  rapidjson::kParseIterativeFlag |
                                  rapidjson::kParseValidateEncodingFlag;
      const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, events);
      ok = !result.IsError();
      stopped = result.Code() == rapidjson::kParseErrorTermination && !events.unsure;
    }
    // The document ended by a NUL byte, not by the end of the text, is for nlohmann-json too.
    if ((!ok && !stopped) || (ok && !stream.atEnd())) {
      h.failure.what = ReadFailure::What::Unsure;
      ok = false;
    }
  } else {
    NlohmannEvents events{h};
    ok = Json::sax_parse(ByteIterator(&h.source), ByteIterator(), &events);
  }
  if (const BlockReader* r = h.source.reader(); r && r->failed()) {
    h.failure.what = ReadFailure::What::Input;
    h.failure.text = r->failure("the file");
  } else if (parser_ == Parser::Nlohmann && ok && h.source.lastValue() == 0) {
    // A NUL byte after the document ended the parser's input there; it is no end of the file.
    h.failure.what = ReadFailure::What::Syntax;
    h.failure.at = h.source.lastByte();
    h.failure.text = NlohmannEvents::kNulByte;
  }
  failure = h.failure;
  return ok && failure.what == ReadFailure::What::None;
}

Position EventReader::locate(const Place& at) const { return handler_->locate(at); }

Position EventReader::current() const { return handler_->start; }

}  // namespace vorax::cli
