// The temporaries outputs are written in: `.NAME.vorax-PID-START-XXXXXX` beside the target NAME,
// a file or a folder, named with the process id of its writer and when that process started.
// The writer holds a lock on it (flock) from the moment it is made until it is put in place or
// removed, and the kernel lets the lock go when the writer ends, however it ends. A temporary
// whose writer is not running and whose lock is free belongs to a run that ended without
// removing it (SIGKILL, the OOM killer, a power cut): a later run writing the same target
// removes it, and says so.
#pragma once

#include <string>

namespace vorax::cli {

struct Temporary {
  std::string path;  // "" : none
  bool folder = false;
  int lock = -1;  // the descriptor that holds the lock; a file's is open for writing too
  int slot = -1;  // where a stop signal finds it (pending.hpp)
};

// Makes a temporary file or folder beside `target` (a path as resolved() gives it), locked, and
// remembered for a stop signal to remove: true, or false and errno.
bool makeTemporary(const std::string& target, bool folder, Temporary& t);
// Removes it (a folder with the tables in it) and lets its lock go.
void removeTemporary(Temporary& t);
// It was renamed into place: no longer a temporary, and its lock is let go.
void releaseTemporary(Temporary& t);

// Removes the temporaries beside `target` (a file's, or a folder's) whose writers are gone, and
// says on standard error how many, naming the target as `named` and `what` do ("the HTML page").
void removeAbandoned(const std::string& target, bool folder, const std::string& what,
                     const std::string& named);

}  // namespace vorax::cli
