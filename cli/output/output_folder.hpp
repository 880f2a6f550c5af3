// The CSV folder (--csv) put in place whole: a reader sees the earlier tables or the new ones,
// never a mix. A run that fails, runs out of memory or is interrupted removes what it had begun
// and leaves the earlier tables as they were.
#pragma once

#include <string>
#include <vector>

#include "output/temporary.hpp"

namespace vorax::cli {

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
  const std::string& path() const { return temporary_.path; }
  // `files`: the paths of the tables written into path(). Writes the marker and puts every
  // table on the disk.
  bool finish(const std::vector<std::string>& files, std::string& error);
  // Swaps the folder in, once finished, and removes the earlier tables.
  bool place(std::string& error);
  void discard();

 private:
  std::string target_;
  std::string what_;
  Temporary temporary_;
};

}  // namespace vorax::cli
