// The two streaming JSON readers the problem reader could be built on, over one problem file:
// nlohmann-json's SAX parser reading the file through a 64 KiB buffer (what vorax uses), and
// simdjson's on-demand parser, which needs the whole file in memory (padded). Each visits every
// value and counts them; nothing is kept. Run one at a time, each in its own process, so that
// the peak memory of each is its own:
//
//   g++ -std=c++20 -O2 -o compare bench/parsers/compare.cpp -lsimdjson
//   /usr/bin/time -f "%e s %M KiB" ./compare nlohmann FILE
//   /usr/bin/time -f "%e s %M KiB" ./compare simdjson FILE
#include <simdjson.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using Json = nlohmann::json;

struct Counter {
  std::size_t values = 0;
  bool null() { return ++values; }
  bool boolean(bool) { return ++values; }
  bool number_integer(Json::number_integer_t) { return ++values; }
  bool number_unsigned(Json::number_unsigned_t) { return ++values; }
  bool number_float(Json::number_float_t, const std::string&) { return ++values; }
  bool string(std::string&) { return ++values; }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return ++values; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return ++values; }
  bool end_array() { return true; }
  bool key(std::string&) { return true; }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }
};

// The file through a fixed buffer, one byte at a time, as the vorax reader feeds its parser.
struct Buffered {
  std::FILE* f;
  char buffer[1 << 16];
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
    if (++b->next >= b->size && !b->fill()) b = nullptr;
    return *this;
  }
  bool operator==(const ByteIterator& o) const { return b == o.b; }
};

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::size_t values = 0;
  if (std::strcmp(argv[1], "nlohmann") == 0) {
    Buffered b{std::fopen(argv[2], "rb")};
    if (!b.f || !b.fill()) return 1;
    Counter c;
    if (!Json::sax_parse(ByteIterator{&b}, ByteIterator{}, &c)) return 1;
    values = c.values;
  } else {
    simdjson::padded_string text = simdjson::padded_string::load(argv[2]);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc = parser.iterate(text);
    values = 1;
    for (auto field : doc.get_object()) values += count(field.value());
  }
  std::printf("%zu values\n", values);
  return 0;
}
