// What the user names as input, opened safely: a regular file, or standard input for "-".
//
// A name is looked at (stat) before it is opened, so that a directory, a named pipe or a device
// is refused with one line saying what it is, without a read that could hang or never end. The
// file is opened without blocking (a pipe put in its place after the look cannot hang the open)
// and looked at again through its descriptor. A size limit is applied before anything is read,
// and standard input is counted while it is read.
//
// A file named from inside another (a problem file's CSV table) is opened beneath a directory:
// its path is resolved by the kernel so that it cannot leave the directory, neither by ".." nor
// through a symbolic link, an absolute path or a mount point. The check is made by the open
// itself, never by a test of the name that the file system could contradict a moment later.
// The files a reading opens are recorded (device and inode), so that an output can refuse to be
// one of its problem's inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorax::cli {

// What vorax reads at most from one input unless told otherwise (--max-size).
inline constexpr std::uint64_t kDefaultMaxInputBytes = std::uint64_t{1} << 30;

// A size in bytes for a message: "1.5 GiB", "270 MiB", "12 bytes".
std::string sizeText(std::uint64_t bytes);

// An opened input. `kind` names it in messages ("the problem file", "the CSV file").
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` ("-": standard input). On failure returns false and sets `error` to one line
  // without the file's name: "is a directory, not a regular file".
  bool open(const std::string& path, std::string_view kind, std::uint64_t maxBytes,
            std::string& error);
  // Opens `relative` beneath the directory `dir` ("" : the working directory). A path that
  // would leave it sets `outside` and an `error` that says so.
  bool openBeneath(const std::string& dir, const std::string& relative, std::string_view kind,
                   std::uint64_t maxBytes, std::string& error, bool& outside);

  int fd() const { return fd_; }
  bool isStandardInput() const { return standardInput_; }
  std::uint64_t maxBytes() const { return maxBytes_; }

 private:
  // Looks at an opened descriptor: a regular file within the limit, or false and `error`.
  bool take(int fd, std::string_view kind, std::uint64_t maxBytes, std::string& error);

  int fd_ = -1;
  bool standardInput_ = false;
  std::uint64_t maxBytes_ = kDefaultMaxInputBytes;
};

// Reads an opened input in blocks, counting what it reads against the limit.
class BlockReader {
 public:
  // `alreadyRead`: bytes of the input read before, counted against the limit too.
  explicit BlockReader(const InputFile& file, std::uint64_t alreadyRead = 0)
      : file_(file), total_(alreadyRead) {}
  // Up to `capacity` bytes into `buffer`; 0 at the end, or when reading failed or went past the
  // limit (see failed()).
  std::size_t read(char* buffer, std::size_t capacity);
  bool tooLarge() const { return tooLarge_; }
  int readErrno() const { return errno_; }
  bool failed() const { return tooLarge_ || errno_ != 0; }
  std::uint64_t bytesRead() const { return total_; }
  // Why reading stopped early, as one line without the file's name.
  std::string failure(std::string_view kind) const;

 private:
  const InputFile& file_;
  std::uint64_t total_ = 0;
  bool tooLarge_ = false;
  int errno_ = 0;
};

// What an input that is UTF-16 or UTF-32 text, not UTF-8, is, told by its first bytes `start`:
// by its byte-order mark, or, without one, by where the zero bytes of its first two characters
// fall, which are ASCII in a JSON text or a table ("{" and a line break, "i,"). One line
// without the file's name, "is UTF-16LE text (...), not UTF-8; ...", or "" for any other text.
std::string wideTextError(std::string_view start);

// Reads a whole (small) input into `text`; false and `error` as for InputFile::open.
bool readWholeFile(const std::string& path, std::string_view kind, std::uint64_t maxBytes,
                   std::string& text, std::string& error);
// The same for a file beneath a directory, as InputFile::openBeneath.
bool readWholeFileBeneath(const std::string& dir, const std::string& relative,
                          std::string_view kind, std::uint64_t maxBytes, std::string& text,
                          std::string& error, bool& outside);

// Reads a small file vorax reads for itself (a control group's limit, /proc, its own marker
// file): opened without following a symbolic link in its last component and without blocking,
// and read only if it is a regular file of at most `maxBytes`. False when it is not there, is a
// link, a device, a pipe or larger. Such files are not inputs of the run.
bool readOwnFile(const std::string& path, std::size_t maxBytes, std::string& text);
inline constexpr std::size_t kOwnFileBytes = std::size_t{64} << 10;

// A file this process opened for reading.
struct OpenedInput {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string path;  // as it was named; "-": standard input
};
// While one lives, every input this thread opens is recorded in `into` (standard input when it
// is a file, redirected with <): the files one problem is read from, so that the outputs of its
// run are held against those files alone and not against every file the process ever read
// (another problem's, or one deleted since whose inode a new file now has).
class InputRecording {
 public:
  explicit InputRecording(std::vector<OpenedInput>& into);
  ~InputRecording();
  InputRecording(const InputRecording&) = delete;
  InputRecording& operator=(const InputRecording&) = delete;

 private:
  std::vector<OpenedInput>* outer_;
};

// Opens `relative` beneath the directory open at `dirFd`, with `flags` (O_RDONLY, O_PATH, ...):
// a descriptor, or -1 with errno set; EXDEV when the path would leave the directory. Linux's
// openat2 with RESOLVE_BENEATH does it; where the kernel lacks openat2 (or the test hook
// VORAX_NO_OPENAT2 is set), each component is opened in turn without following symbolic links,
// ".." going back up no further than the directory itself: a symbolic link is then refused
// (ELOOP) wherever it leads.
int openBeneathAt(int dirFd, const std::string& relative, int flags);

}  // namespace vorax::cli
