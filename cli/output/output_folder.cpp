#include "output/output_folder.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <set>
#include <sstream>

#include "core/input_file.hpp"
#include "output/fd_buffer.hpp"
#include "output/file_system.hpp"
#include "output/pending.hpp"

namespace vorax::cli {

namespace {

// The names the marker of an earlier run lists, or false when there is no marker. The marker is
// read as vorax reads its own files: a regular file, not through a link, and small.
bool markedNames(const std::string& folder, std::set<std::string>& names) {
  std::string text;
  if (!readOwnFile(folder + "/" + OutputFolder::kMarkerName, kOwnFileBytes, text)) return false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.insert(line);
  }
  return true;
}

// Removes a folder of tables an earlier run wrote: what its marker lists, the marker, and the
// folder once empty. Anything else found in it meanwhile is left, with the folder: false.
bool removeEarlierTables(const std::string& folder) {
  std::set<std::string> names;
  markedNames(folder, names);
  for (const std::string& name : names) {
    if (name.find('/') == std::string::npos) ::unlink((folder + "/" + name).c_str());
  }
  ::unlink((folder + "/" + OutputFolder::kMarkerName).c_str());
  // Gone already when a run that took it for abandoned removed it first.
  return ::rmdir(folder.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

OutputFolder::OutputFolder(std::string target, std::string what)
    : target_(std::move(target)), what_(std::move(what)) {}

OutputFolder::~OutputFolder() { discard(); }

bool OutputFolder::check(std::string& error) const {
  const std::string cannot = cannotWrite(what_, target_);
  if (target_.empty()) {
    error = cannot + "no folder named";
    return false;
  }
  const std::string path = resolved(target_);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      error = cannot + "it is not a folder";
      return false;
    }
    std::set<std::string> names;
    const bool marked = markedNames(path, names);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      const std::string name = entry.path().filename().string();
      // The marker too only when it could be read as vorax's own.
      const bool ours =
          marked && (name == kMarkerName ||
                     (names.count(name) != 0 && entry.is_regular_file(ec) && !entry.is_symlink()));
      if (!ours) {
        error = cannot + "it holds " + name +
                ", which vorax did not write; name a new folder, an empty one or one that "
                "vorax wrote before";
        return false;
      }
    }
    if (ec) {
      error = cannot + ec.message();
      return false;
    }
  }
  if (const std::string why = folderProblem(folderOf(path)); !why.empty()) {
    error = cannot + why;
    return false;
  }
  return true;
}

bool OutputFolder::open(std::string& error) {
  const std::string path = resolved(target_);
  removeAbandoned(path, true, what_, target_);
  if (!makeTemporary(path, true, temporary_)) {
    error = cannotWrite(what_, target_) + reason(errno);
    return false;
  }
  ::chmod(temporary_.path.c_str(), newMode(0777));
  return true;
}

bool OutputFolder::finish(const std::vector<std::string>& files, std::string& error) {
  int failed = 0;
  // The marker, then every table on the disk before the folder takes the target's place.
  {
    const std::string markerPath = temporary_.path + "/" + kMarkerName;
    const int fd =
        ::open(markerPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode(0666));
    if (fd < 0) failed = errno;
    if (fd >= 0) {
      FdBuffer buffer(fd);
      std::ostream out(&buffer);
      for (const std::string& f : files) out << baseOf(f) << "\n";
      out.flush();
      buffer.drain();
      failed = buffer.error();
      if (failed == 0 && ::fsync(fd) != 0) failed = errno;
      if (::close(fd) != 0 && failed == 0 && errno != EINTR) failed = errno;
    }
  }
  for (const std::string& f : files) {
    if (failed == 0) syncFile(f, failed);
  }
  if (failed == 0) syncFolder(temporary_.path);
  if (failed != 0) {
    error = cannotWrite(what_, target_) + reason(failed);
    discard();
    return false;
  }
  return true;
}

bool OutputFolder::place(std::string& error) {
  const std::string path = resolved(target_);
  const char* temporary = temporary_.path.c_str();
  // A folder that is not there yet is made by the rename; one that is there (or made meanwhile
  // by another run) is exchanged with the new one in one step.
  long renamed =
      ::syscall(SYS_renameat2, AT_FDCWD, temporary, AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  int failed = renamed == 0 ? 0 : errno;
  if (failed == EEXIST) {
    renamed =
        ::syscall(SYS_renameat2, AT_FDCWD, temporary, AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
    failed = renamed == 0 ? 0 : errno;
    // The earlier tables are now at the temporary's name. Should files vorax did not write
    // have come into the folder meanwhile, it is left, under a name no later run takes for a
    // temporary of its own to remove.
    if (renamed == 0 && !removeEarlierTables(temporary_.path)) {
      std::string left = folderOf(path) + "/." + baseOf(path) + ".vorax-earlier-" +
                         temporary_.path.substr(temporary_.path.size() - 6);
      if (::rename(temporary, left.c_str()) != 0) left = temporary_.path;
      std::cerr << "vorax: note: the earlier tables of " << target_ << " are left in " << left
                << ": files vorax did not write came into the folder\n";
    }
  } else if (failed == ENOSYS || failed == EINVAL) {
    // A kernel or file system without renameat2: the earlier folder is moved aside, the new
    // one put in its place, the earlier one removed. A reader may find no folder for a
    // moment, but never a mix.
    Temporary aside;
    if (makeTemporary(path, true, aside)) {
      const bool moved = ::rename(path.c_str(), aside.path.c_str()) == 0;
      renamed = ::rename(temporary, path.c_str());
      failed = renamed == 0 ? 0 : errno;
      if (renamed != 0 && moved) ::rename(aside.path.c_str(), path.c_str());
      if (renamed == 0 && moved) removeEarlierTables(aside.path);
      if (moved) releaseTemporary(aside);  // removed, or back in place
    } else {
      failed = errno;
    }
    removeTemporary(aside);
  }
  if (failed != 0) {
    error = cannotWrite(what_, target_) + reason(failed);
    discard();
    return false;
  }
  releaseTemporary(temporary_);
  syncFolder(folderOf(path));
  return true;
}

void OutputFolder::discard() { removeTemporary(temporary_); }

}  // namespace vorax::cli
