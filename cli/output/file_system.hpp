// The file system as the outputs use it: how a message names an output, the folder and name of a
// path, where a symbolic link leads, the mode a new file is made with, and putting what is
// written on the disk.
#pragma once

#include <sys/types.h>

#include <string>

namespace vorax::cli {

// The system's reason for an error number.
std::string reason(int error);

// The start of a message on an output: "cannot write the HTML page p.html: ".
std::string cannotWrite(const std::string& what, const std::string& target);

// The folder a path is in ("." for a bare name) and its last part.
std::string folderOf(const std::string& path);
std::string baseOf(const std::string& path);

// An existing target reached through symbolic links is written where the links lead.
std::string resolved(const std::string& path);

// The folder of an output exists and can be written: "" or why not.
std::string folderProblem(const std::string& folder);

// `mode` as the user's file-creation mask leaves it, for a file or folder vorax makes. The mask
// is read once (first from prepareProcess): reading it means setting it, and a file another
// thread made meanwhile would be made with none.
mode_t newMode(mode_t mode);

// A folder's entries put on the disk; a file system that cannot is let be.
void syncFolder(const std::string& folder);
// A file put on the disk: false and `error` (errno) when it could not be.
bool syncFile(const std::string& path, int& error);

}  // namespace vorax::cli
