#include "reading/json_events.hpp"

#include <array>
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

// The parser's input, read in blocks from a file or taken from memory. It follows the text just
// far enough to know where each value starts: a value's first byte is a quote, a bracket, a
// digit, a minus or the first letter of a literal, outside strings and after a delimiter. When
// the parser reports a value, the last such start is that value's start (after a number the
// parser has read one byte further, which is never the start of a value in valid JSON).
class ByteSource {
 public:
  ByteSource(const InputFile* file, std::string_view text, std::string* keep) : keep_(keep) {
    if (file) {
      reader_.emplace(*file);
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

// ---- The SAX handler --------------------------------------------------------------------------

struct EventReader::Handler {
  Handler(Consumer& c, const InputFile* file, std::string_view text, std::string* keep)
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
  bool rootSeen = false;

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
  Json built;
  std::vector<Json*> buildStack;
  std::vector<Position> buildPositions;  // of every value of the built one, in document order
  static constexpr std::size_t kKeptPositions = 1024;
  static constexpr std::size_t kEntryMembers = 8;
  std::string buildKey;
  bool buildHasKey = false;
  std::size_t buildSkip = 0;  // a member whose key was given twice, being left out
  bool buildTooLarge = false;

  ReadFailure failure;
  const Place* taking = nullptr;  // during Consumer::take(): the place of the value to be read

  // -- where the next value goes --

  Place childPlace() {
    if (frames.empty()) return Place();
    Frame& f = frames.back();
    return f.object ? f.place / std::string_view(f.key) : f.place / f.next;
  }

  // Before a value (a scalar or the start of a container); false: the value is consumed here.
  // `container` tells whether an end event will follow.
  void begin(ValueKind kind, Json* scalar) {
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
    const Position start = source.valueStart();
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
        frames.push_back({at, start, kind == ValueKind::Object, {}, 0, {}, false});
        return;
      case Take::Build:
        building = true;
        buildPlace.emplace(at);
        built = Json();
        buildStack.clear();
        buildPositions.clear();
        buildHasKey = false;
        buildSkip = 0;
        buildTooLarge = false;
        add(kind, scalar);
        return;
    }
  }

  // A value of the one being built.
  void add(ValueKind kind, Json* scalar) {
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
    buildPositions.push_back(source.valueStart());
    Json value = kind == ValueKind::Object  ? Json::object()
                 : kind == ValueKind::Array ? Json::array()
                                            : std::move(*scalar);
    // Room for an entry's few members at once, instead of growing one member at a time.
    if (kind == ValueKind::Object) value.get_ref<Json::object_t&>().reserve(kEntryMembers);
    Json* slot = nullptr;
    if (buildStack.empty()) {
      built = std::move(value);
      slot = &built;
    } else if (buildStack.back()->is_object()) {
      slot = &(*buildStack.back())[buildKey];
      *slot = std::move(value);
    } else {
      buildStack.back()->push_back(std::move(value));
      slot = &buildStack.back()->back();
    }
    if (container) {
      buildStack.push_back(slot);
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
    built = Json();
    // Entries are small and come by the million: keep the positions' room for the next one,
    // unless a large value took it.
    buildPositions.clear();
    if (buildPositions.capacity() > kKeptPositions) buildPositions.shrink_to_fit();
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
      buildStack.pop_back();
      if (buildStack.empty()) finishBuild();
      return;
    }
    const Place at = frames.back().place;
    consumer.ended(at);
    frames.pop_back();
  }

  void onKey(std::string& k) {
    if (skipDepth > 0) {
      skipPath.back().key = k;
      return;
    }
    if (building) {
      if (buildSkip > 0) return;
      if (buildStack.back()->contains(k)) {
        // Left out whole, so that the positions stay in step with the members kept.
        consumer.duplicateKey(builtPointer() + "/" + pointerToken(k), source.valueStart());
        skipBuiltMember = true;
        return;
      }
      buildKey = k;
      return;
    }
    Frame& f = frames.back();
    f.key = k;
    if (!f.keys.insert(k).second) {
      consumer.duplicateKey((f.place / std::string_view(f.key)).pointer(), source.valueStart());
      f.skipNext = true;
    }
  }

  // A duplicate member of a built object: its value is left out whole.
  bool skipBuiltMember = false;

  // The pointer of the innermost open container of the built value. Each open container is
  // the last member or element of the one around it.
  std::string builtPointer() const {
    std::string out = buildPlace->pointer();
    for (std::size_t k = 1; k < buildStack.size(); ++k) {
      const Json* parentValue = buildStack[k - 1];
      out += '/';
      out += parentValue->is_object() ? pointerToken(std::prev(parentValue->end()).key())
                                      : std::to_string(parentValue->size() - 1);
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
    const Json* open = buildStack.back();
    return builtPointer() + "/" +
           (open->is_object() ? pointerToken(buildKey) : std::to_string(open->size()));
  }

  // -- positions --

  Position locate(const Place& at) const {
    // The tokens from the nearest place that is a streamed container or the built value.
    std::vector<const Place*> chain;
    for (const Place* p = &at; p != nullptr; p = p->parent()) {
      if (p == taking) return source.valueStart();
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
    const Json* node = &built;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Place& p = **it;
      const Json* next = nullptr;
      if (p.isMember() && node->is_object()) {
        auto f = node->find(std::string(p.key()));
        if (f != node->end()) next = &*f;
      } else if (p.isElement() && node->is_array() && p.index() < node->size()) {
        next = &(*node)[p.index()];
      }
      if (!next) break;  // a member that is not there: the place of the value that lacks it
      node = next;
    }
    std::size_t index = 0;
    if (!preorder(built, node, index) || index >= buildPositions.size()) return {};
    return buildPositions[index];
  }

  static bool preorder(const Json& v, const Json* target, std::size_t& index) {
    if (&v == target) return true;
    ++index;
    if (v.is_object() || v.is_array()) {
      for (const Json& child : v) {
        if (preorder(child, target, index)) return true;
      }
    }
    return false;
  }

  // -- the nlohmann SAX interface --

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool b) { return scalar(Json(b)); }
  bool number_integer(Json::number_integer_t x) { return scalar(Json(x)); }
  bool number_unsigned(Json::number_unsigned_t x) { return scalar(Json(x)); }
  bool number_float(Json::number_float_t x, const Json::string_t&) { return scalar(Json(x)); }
  bool string(Json::string_t& s) { return scalar(Json(std::move(s))); }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return open(ValueKind::Object); }
  bool start_array(std::size_t) { return open(ValueKind::Array); }
  bool end_object() {
    end();
    return !consumer.stopped();
  }
  bool end_array() {
    end();
    return !consumer.stopped();
  }
  bool key(Json::string_t& k) {
    onKey(k);
    return !consumer.stopped();
  }

  // The value is moved into the one being built, when one is.
  bool scalar(Json&& v) {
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

  bool parse_error(std::size_t, const std::string& lastToken, const Json::exception& e) {
    if (const BlockReader* r = source.reader(); r && r->failed()) {
      failure.what = ReadFailure::What::Input;
      failure.text = r->failure("the file");
      return false;
    }
    // A number too large for a 64-bit real is well-formed JSON: name its place instead.
    if (e.id == kNumberOverflow) {
      failure.what = ReadFailure::What::NumberRange;
      failure.at = source.valueStart();
      failure.text = lastToken;
      failure.pointer = pendingPointer();
      return false;
    }
    failure.what = ReadFailure::What::Syntax;
    failure.at = source.lastByte();
    // The parser takes a NUL byte for the end of its input: say what it is instead.
    if (source.lastValue() == 0) {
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

EventReader::EventReader(Consumer& consumer, const InputFile* file, std::string_view text,
                         std::string* keep)
    : handler_(new Handler(consumer, file, text, keep)) {}

EventReader::~EventReader() { delete handler_; }

bool EventReader::read(ReadFailure& failure) {
  Handler& h = *handler_;
  // UTF-16 and UTF-32 text named as such, not as the syntax error its first bytes make.
  if (std::string wide = wideTextError(h.source.start()); !wide.empty()) {
    failure.what = ReadFailure::What::Input;
    failure.text = std::move(wide);
    return false;
  }
  const bool ok = Json::sax_parse(ByteIterator(&h.source), ByteIterator(), &h);
  if (const BlockReader* r = h.source.reader(); r && r->failed()) {
    h.failure.what = ReadFailure::What::Input;
    h.failure.text = r->failure("the file");
  } else if (ok && h.source.lastValue() == 0) {
    // A NUL byte after the document ended the parser's input there; it is no end of the file.
    h.failure.what = ReadFailure::What::Syntax;
    h.failure.at = h.source.lastByte();
    h.failure.text = Handler::kNulByte;
  }
  failure = h.failure;
  return ok && failure.what == ReadFailure::What::None;
}

Position EventReader::locate(const Place& at) const { return handler_->locate(at); }

Position EventReader::current() const { return handler_->source.valueStart(); }

}  // namespace vorax::cli
