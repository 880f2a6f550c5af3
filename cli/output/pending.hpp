// What is in progress, for a stop signal to remove: the temporary files and folders outputs are
// being written in. A run that is interrupted (SIGINT, SIGTERM, SIGHUP when its terminal goes
// away) or runs out of memory where no exception can pass removes them, and leaves earlier
// outputs as they were.
#pragma once

#include <signal.h>

#include <functional>
#include <string>

namespace vorax::cli {

// The signals that end a run and remove what it has in progress.
sigset_t stopSignals();

// Makes a temporary by its template `name` (make: mkostemp, mkdtemp; false and errno when it
// fails) and remembers it in `slot`. Making one and remembering it is a single step for a
// signal: no temporary is left behind unremembered.
bool makeRemembered(std::string& name, bool folder, int& slot,
                    const std::function<bool(std::string&)>& make);
// The temporary in `slot` is no longer one a signal removes (it is in place, or removed).
void forget(int& slot);

// Removes the entries of a folder (one level: vorax writes no subfolders) and the folder, with
// calls a signal handler may make, also while another thread is still writing tables into it.
void removeFolder(const char* path);

// For a signal handler: waits while another thread is between making a temporary and
// remembering it.
void waitWhileMaking();
// Removes every temporary remembered, with calls a signal handler may make.
void removePending();

}  // namespace vorax::cli
