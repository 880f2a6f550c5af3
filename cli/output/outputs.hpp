// How vorax writes what it writes, so that every way out is a clean one.
//
// Files (--trace, --html) are written under a unique temporary name beside their target and
// renamed into place only when complete, flushed to the disk (fsync) and closed: a reader, or a
// second run writing the same target, sees the earlier file or the new one whole, never a
// piece. A CSV folder (--csv) is written as a sibling folder and swapped in whole, so that a
// reader sees the earlier tables or the new ones, never a mix. A run that fails, runs out of
// memory, or is interrupted (SIGINT, SIGTERM, SIGHUP when its terminal goes away) removes what it
// had begun and leaves earlier outputs as they were.
//
// Standard output goes through a buffer that keeps the system's reason when a write fails, so
// that a full disk or a closed pipe is told (or, for a pipe the reader closed, ends quietly)
// instead of being lost.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/exit_status.hpp"

namespace vorax::cli {

// Running out of memory, anywhere, is said in this one line (with ExitStatus::kBadInput).
inline constexpr const char* kOutOfMemoryLine =
    "vorax: out of memory: this problem needs more memory than this process may use";

// Done first in main: standard input, output and error open (on /dev/null where one was
// closed, so that no file vorax opens takes its number), file-size limits reported as EFBIG
// rather than ending the process, a closed pipe as EPIPE, SIGINT, SIGTERM and SIGHUP removing the
// outputs in progress (and the progress line), and running out of memory where no exception can
// pass (a destructor, a thread) told in one line. std::cout is put on a buffer of standard output
// that keeps the reason of a failed write.
void prepareProcess();

// Flushes and closes standard output. Returns the exit status to end with: `status` when all
// was written; kBadInput with a line on standard error when a write or the close failed;
// kBrokenPipe, quietly, when the reader of a pipe went away.
ExitStatus finishStandardOutput(ExitStatus status);
// Why writing standard output failed so far (EPIPE: the reader went away), or 0.
int standardOutputError();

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
  std::string temporary_;
  int slot_ = -1;  // where a signal finds the temporary file to remove
  int fd_ = -1;
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

// A folder of tables written atomically (--csv): the tables are written into a sibling folder
// that takes the target's place whole. vorax knows a folder as its own by the marker file in
// it (kMarkerName), which lists the tables it wrote; a folder that holds anything else is not
// replaced.
class OutputFolder {
 public:
  static constexpr const char* kMarkerName = ".vorax-tables";

  OutputFolder(std::string target, std::string what);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  const std::string& target() const { return target_; }
  // Before the run: the parent folder can be written; an existing target is a folder that is
  // empty or holds only what an earlier run of vorax wrote (else it is named).
  bool check(std::string& error) const;
  // Makes the sibling folder; path() is where the tables go.
  bool open(std::string& error);
  const std::string& path() const { return temporary_; }
  // `files`: the paths of the tables written into path(). Writes the marker and puts every
  // table on the disk.
  bool finish(const std::vector<std::string>& files, std::string& error);
  // Swaps the folder in, once finished, and removes the earlier tables.
  bool place(std::string& error);
  void discard();

 private:
  std::string target_;
  std::string what_;
  std::string temporary_;
  int slot_ = -1;
};

// Refuses an output that is one of the files read (same device and inode, or the same path):
// false and `error` naming both. Called once the problem and its tables are read, before
// anything is written.
bool notAnInput(const std::string& output, const std::string& what, std::string& error);

}  // namespace vorax::cli
