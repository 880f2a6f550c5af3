// The streaming JSON readers the problem reader could be built on, over one problem file. Each
// visits every value and counts them; nothing is kept. Every number is converted to a 64-bit
// real or integer, as the problem reader needs it:
//
//   nlohmann             nlohmann-json's SAX parser reading the file through a 64 KiB buffer, one
//                        byte at a time (the parser vorax uses; it converts numbers with strtod)
//   nlohmann-positions   the same, every byte also through the byte follower that gives each
//                        value its line and column (what vorax's reader does before its own work)
//   rapidjson            RapidJSON's SAX reader over a FileReadStream with a 64 KiB buffer,
//                        numbers handed over as their text and converted with strtod (or
//                        strtoll/strtoull for an integer), as nlohmann-json converts them
//   rapidjson-positions  the same over a 64 KiB stream of its own whose every byte goes through
//                        the byte follower, and with what the problem reader would need of it
//                        besides: strings checked to be UTF-8 (nlohmann-json refuses any that is
//                        not) and the nesting followed on the heap, not by recursion (a deeply
//                        nested file must not overflow the stack)
//   rapidjson-positions-from-chars
//                        the same, the reals converted with std::from_chars (as exact as strtod;
//                        in libstdc++ 12 a different algorithm), to see what the conversion costs
//   simdjson             simdjson's on-demand parser, which needs the whole file in memory (padded)
//
// The positions variants add each value's line and column into a checksum, so that the follower
// is not optimised away. Run one at a time, each in its own process, so that the peak memory of
// each is its own (bench/parsers/measure.sh runs them all):
//
//   g++ -std=c++20 -O3 -DNDEBUG -o compare bench/parsers/compare.cpp -lsimdjson  (as Release)
//   /usr/bin/time -f "%e s %M KiB" ./compare nlohmann FILE
//   /usr/bin/time -f "%e s %M KiB" ./compare rapidjson-positions FILE
#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>
#include <simdjson.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

using Json = nlohmann::json;

constexpr std::size_t kBlock = 1 << 16;

// The start (line, column) of every value, followed byte by byte: the same state machine as the
// problem reader's byte source (cli/reading/json_events.cpp). A value's first byte is a quote, a
// bracket, a digit, a minus or the first letter of a literal, outside strings and after a
// delimiter.
class Follower {
 public:
  void follow(unsigned char c) {
    if (inString_) {
      if (escape_) {
        escape_ = false;
      } else if (c == '\\') {
        escape_ = true;
      } else if (c == '"') {
        inString_ = false;
      }
    } else if (!(inBare_ && !kDelimiters[c])) {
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
    ++offset_;
  }
  std::int64_t startLine() const { return startLine_; }
  std::int64_t startColumn() const { return startColumn_; }

 private:
  static constexpr std::array<bool, 256> kDelimiters = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view(" \t\n\r,:{}[]\"")) table[c] = true;
    return table;
  }();
  void mark() {
    startLine_ = line_;
    startColumn_ = offset_ - lineStart_ + 1;
  }
  std::int64_t offset_ = 0;
  std::int64_t line_ = 1;
  std::int64_t lineStart_ = 0;
  std::int64_t startLine_ = 0;
  std::int64_t startColumn_ = 0;
  bool inString_ = false;
  bool escape_ = false;
  bool inBare_ = false;
};

// What a reader sees of each value: counted, and with a follower its start added up.
struct Tally {
  std::size_t values = 0;
  std::int64_t positions = 0;
  const Follower* follower = nullptr;
  bool value() {
    ++values;
    if (follower) positions += follower->startLine() * 131 + follower->startColumn();
    return true;
  }
};

// ---- nlohmann-json ----------------------------------------------------------------------------

struct NlohmannCounter {
  Tally tally;
  bool null() { return tally.value(); }
  bool boolean(bool) { return tally.value(); }
  bool number_integer(Json::number_integer_t) { return tally.value(); }
  bool number_unsigned(Json::number_unsigned_t) { return tally.value(); }
  bool number_float(Json::number_float_t, const std::string&) { return tally.value(); }
  bool string(std::string&) { return tally.value(); }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return tally.value(); }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return tally.value(); }
  bool end_array() { return true; }
  bool key(std::string&) { return true; }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }
};

// The file through a fixed buffer, one byte at a time, as the vorax reader feeds its parser.
struct Buffered {
  std::FILE* f;
  Follower* follower = nullptr;
  char buffer[kBlock];
  std::size_t size = 0, next = 0;
  bool fill() {
    size = std::fread(buffer, 1, sizeof buffer, f);
    next = 0;
    return size > 0;
  }
};
struct ByteIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;
  Buffered* b = nullptr;
  char operator*() const { return b->buffer[b->next]; }
  ByteIterator& operator++() {
    if (b->follower) b->follower->follow(static_cast<unsigned char>(b->buffer[b->next]));
    if (++b->next >= b->size && !b->fill()) b = nullptr;
    return *this;
  }
  bool operator==(const ByteIterator& o) const { return b == o.b; }
};

bool readNlohmann(const char* path, bool positions, Tally& out) {
  auto b = std::make_unique<Buffered>();
  b->f = std::fopen(path, "rb");
  if (!b->f || !b->fill()) return false;
  Follower follower;
  if (positions) b->follower = &follower;
  NlohmannCounter c;
  if (positions) c.tally.follower = &follower;
  const bool ok = Json::sax_parse(ByteIterator{b.get()}, ByteIterator{}, &c);
  std::fclose(b->f);
  out = c.tally;
  return ok;
}

// ---- RapidJSON --------------------------------------------------------------------------------

// A number's text converted as nlohmann-json's lexer converts it: an integer with strtoll or
// strtoull, anything with a fraction or an exponent with strtod; out of range is an error.
bool convert(const char* text, std::size_t length, double& sum) {
  char local[64];
  std::string longer;
  const char* s = text;
  if (length < sizeof local) {
    std::memcpy(local, text, length);
    local[length] = '\0';
    s = local;
  } else {
    longer.assign(text, length);
    s = longer.c_str();
  }
  const bool integer = std::memchr(s, '.', length) == nullptr &&
                       std::memchr(s, 'e', length) == nullptr &&
                       std::memchr(s, 'E', length) == nullptr;
  char* end = nullptr;
  errno = 0;
  if (integer) {
    if (s[0] == '-') {
      const long long v = std::strtoll(s, &end, 10);
      if (errno == 0) {
        sum += static_cast<double>(v);
        return true;
      }
    } else {
      const unsigned long long v = std::strtoull(s, &end, 10);
      if (errno == 0) {
        sum += static_cast<double>(v);
        return true;
      }
    }
    errno = 0;  // beyond 64 bits: a real, as nlohmann-json reads it
  }
  const double d = std::strtod(s, &end);
  if (errno == ERANGE && (d == HUGE_VAL || d == -HUGE_VAL)) return false;
  sum += d;
  return true;
}

// The same with std::from_chars, which needs no terminating NUL and no copy.
bool convertFromChars(const char* text, std::size_t length, double& sum) {
  double d = 0;
  const auto [end, error] = std::from_chars(text, text + length, d);
  if (error != std::errc() || end != text + length) return false;
  sum += d;
  return true;
}

struct RapidCounter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidCounter> {
  Tally tally;
  double sum = 0;
  bool fromChars = false;
  bool Null() { return tally.value(); }
  bool Bool(bool) { return tally.value(); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    return (fromChars ? convertFromChars(s, n, sum) : convert(s, n, sum)) && tally.value();
  }
  bool String(const char*, rapidjson::SizeType, bool) { return tally.value(); }
  bool StartObject() { return tally.value(); }
  bool Key(const char*, rapidjson::SizeType, bool) { return true; }
  bool EndObject(rapidjson::SizeType) { return true; }
  bool StartArray() { return tally.value(); }
  bool EndArray(rapidjson::SizeType) { return true; }
};

// A RapidJSON input stream through a 64 KiB buffer whose every byte taken goes through the
// follower. A NUL after the last byte read tells the reader the input has ended.
class FollowingStream {
 public:
  using Ch = char;
  FollowingStream(std::FILE* f, Follower& follower) : f_(f), follower_(follower) { fill(); }
  Ch Peek() const { return buffer_[next_]; }
  Ch Take() {
    const Ch c = buffer_[next_];
    if (next_ < size_) {
      follower_.follow(static_cast<unsigned char>(c));
      if (++next_ == size_) fill();
    }
    return c;
  }
  std::size_t Tell() const { return count_ + next_; }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  void fill() {
    count_ += size_;
    size_ = std::fread(buffer_.get(), 1, kBlock, f_);
    buffer_[size_] = '\0';
    next_ = 0;
  }
  std::FILE* f_;
  Follower& follower_;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kBlock + 1);
  std::size_t size_ = 0, next_ = 0, count_ = 0;
};

bool readRapid(const char* path, bool positions, bool fromChars, Tally& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  RapidCounter c;
  c.fromChars = fromChars;
  rapidjson::Reader reader;
  constexpr unsigned kPlain = rapidjson::kParseNumbersAsStringsFlag;
  constexpr unsigned kAsReader =
      kPlain | rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  bool ok = false;
  if (positions) {
    Follower follower;
    c.tally.follower = &follower;
    FollowingStream stream(f, follower);
    ok = !reader.Parse<kAsReader>(stream, c).IsError();
  } else {
    auto buffer = std::make_unique<char[]>(kBlock);
    rapidjson::FileReadStream stream(f, buffer.get(), kBlock);
    ok = !reader.Parse<kPlain>(stream, c).IsError();
  }
  std::fclose(f);
  out = c.tally;
  out.positions += static_cast<std::int64_t>(c.sum != 0);
  return ok;
}

// ---- simdjson ---------------------------------------------------------------------------------

std::size_t count(simdjson::ondemand::value v) {
  std::size_t n = 1;
  switch (v.type()) {
    case simdjson::ondemand::json_type::object:
      for (auto field : v.get_object()) n += count(field.value());
      break;
    case simdjson::ondemand::json_type::array:
      for (auto element : v.get_array()) n += count(element.value());
      break;
    case simdjson::ondemand::json_type::number:
      (void)v.get_double();
      break;
    case simdjson::ondemand::json_type::string:
      (void)v.get_string();
      break;
    default:
      break;
  }
  return n;
}

bool readSimdjson(const char* path, Tally& out) {
  simdjson::padded_string text = simdjson::padded_string::load(path);
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc = parser.iterate(text);
  out.values = 1;
  for (auto field : doc.get_object()) out.values += count(field.value());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: compare nlohmann|nlohmann-positions|rapidjson|rapidjson-positions|"
                 "rapidjson-positions-from-chars|simdjson FILE\n");
    return 2;
  }
  const std::string_view which = argv[1];
  Tally tally;
  bool ok = false;
  if (which == "nlohmann" || which == "nlohmann-positions") {
    ok = readNlohmann(argv[2], which == "nlohmann-positions", tally);
  } else if (which == "rapidjson" || which == "rapidjson-positions" ||
             which == "rapidjson-positions-from-chars") {
    ok = readRapid(argv[2], which != "rapidjson", which == "rapidjson-positions-from-chars", tally);
  } else if (which == "simdjson") {
    ok = readSimdjson(argv[2], tally);
  } else {
    std::fprintf(stderr, "unknown reader: %s\n", argv[1]);
    return 2;
  }
  if (!ok) {
    std::fprintf(stderr, "%s: not read\n", argv[2]);
    return 1;
  }
  std::printf("%zu values (positions %lld)\n", tally.values,
              static_cast<long long>(tally.positions));
  return 0;
}
