// An output file (--trace, --html, --json=FILE) is written under a unique temporary name beside
// its target and renamed into place only when complete, flushed to the disk (fsync) and closed:
// a reader, or a second run writing the same target, sees the earlier file or the new one whole,
// never a piece. A run that fails, runs out of memory or is interrupted removes what it had
// begun and leaves the earlier file as it was; one that is killed leaves its temporary to the
// next run writing the same target (temporary.hpp).
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "output/temporary.hpp"

namespace vorax::cli {

// An output file written atomically. Check it before the run; open it when it is to be
// written; commit it when complete. Destroyed without a commit, it leaves no trace.
class OutputFile {
 public:
  // `what` names it in messages: "the HTML page", "the trace file".
  OutputFile(std::string target, std::string what);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& target() const { return target_; }
  // Before the run: the folder exists and can be written, the target is no folder; false and
  // one line in `error` otherwise.
  bool check(std::string& error) const;
  bool open(std::string& error);
  bool isOpen() const { return fd_ >= 0; }
  std::ostream& stream();
  // Flushed, synchronised to the disk and closed; false and `error` (with the system's
  // reason) when any of it failed, and then nothing of it is left.
  bool finish(std::string& error);
  // Renamed into place, once finished.
  bool place(std::string& error);
  void discard();

 private:
  std::string target_;
  std::string what_;
  Temporary temporary_;
  int fd_ = -1;
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace vorax::cli
