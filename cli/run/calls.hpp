// What a routine asked of the host, call by call, kept compactly: a routine may warn a million
// times, and each call kept as the host logs it (names as strings, records as strings) would
// outweigh the host's own arrays. Each log reads like the vector it stands for: size() and
// operator[], in call order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "run/packed.hpp"
#include "vorax/refhost.hpp"

namespace vorax::cli {

// Every service call: which service, and its number in that service's own log.
class ServiceLog {
 public:
  struct Entry {
    std::string_view service;
    std::size_t index;
  };
  void push_back(std::string_view service, std::size_t index);
  std::size_t size() const { return kind_.size(); }
  bool empty() const { return kind_.empty(); }
  Entry operator[](std::size_t k) const { return {names_[kind_[k]], index_[k]}; }

  class Iterator {
   public:
    Iterator(const ServiceLog* log, std::size_t k) : log_(log), k_(k) {}
    Entry operator*() const { return (*log_)[k_]; }
    Iterator& operator++() {
      ++k_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return k_ == o.k_; }

   private:
    const ServiceLog* log_;
    std::size_t k_;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  std::vector<std::string> names_;  // the services met, in the order first met
  std::vector<std::uint8_t> kind_;  // per call: its service in names_
  std::vector<std::uint32_t> index_;
};

// Every gate call. A routine asks the gate about few kinds of message, so each distinct call is
// kept once and each call by its place among them.
class GateLog {
 public:
  void push_back(const refhost::GateCall& call);
  std::size_t size() const { return at_.size(); }
  bool empty() const { return at_.empty(); }
  const refhost::GateCall& operator[](std::size_t k) const { return distinct_[at_[k]]; }

 private:
  using Key = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                         std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
  std::vector<refhost::GateCall> distinct_;
  std::map<Key, std::uint32_t> lookup_;
  std::vector<std::uint32_t> at_;
};

// Every print: m, and the records issued (packed). A read unpacks one print into its reader's
// copy, which holds until that reader's next read: read prints one at a time. Threads that read
// the same log at the same time each read through a Reader of their own.
class PrintLog {
 public:
  struct Print {
    std::int64_t records = 0;
    std::vector<std::string> issued;
  };
  class Reader {
    friend class PrintLog;
    PackedTexts::Reader texts_;
    Print print_;
  };
  void push_back(std::int64_t records, const std::vector<std::string>& issued);
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const Print& read(std::size_t k, Reader& reader) const;
  // The same through the log's own reader, for one thread.
  const Print& operator[](std::size_t k) const { return read(k, reader_); }
  // m of print k, with nothing unpacked.
  std::int64_t records(std::size_t k) const { return records_[k]; }

 private:
  std::vector<std::int64_t> records_;
  std::vector<std::uint8_t> issued_;  // per print: how many records it issued (the buffer has ten)
  std::vector<std::uint32_t> first_;  // per print: its first record in texts_
  PackedTexts texts_;
  mutable Reader reader_;
};

// vorax's own explanation of one gate call's warning, and the table cell it concerns.
struct WarningExplanation {
  std::string text;      // empty: nothing to add
  int table = -1;        // index into the routine's tables; -1: none
  std::int64_t row = 0;  // 0-based row and column of that table; -1: the table as a whole
  std::int64_t column = 0;
};

// One explanation per gate call, packed. A read unpacks one into its reader's copy, which holds
// until that reader's next read. Threads that read the same explanations at the same time each
// read through a Reader of their own.
class WarningExplanations {
 public:
  class Reader {
    friend class WarningExplanations;
    PackedTexts::Reader texts_;
    WarningExplanation explanation_;
  };
  void push_back(const WarningExplanation& explanation);
  // n explanations, each with nothing to add.
  void blank(std::size_t n);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const WarningExplanation& read(std::size_t k, Reader& reader) const;
  // The same through the list's own reader, for one thread.
  const WarningExplanation& operator[](std::size_t k) const { return read(k, reader_); }

 private:
  std::size_t size_ = 0;
  PackedTexts texts_;  // empty when every explanation is blank
  mutable Reader reader_;
};

}  // namespace vorax::cli
