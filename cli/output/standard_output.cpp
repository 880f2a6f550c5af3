#include "output/standard_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "output/fd_buffer.hpp"
#include "output/file_system.hpp"

namespace vorax::cli {

namespace {

FdBuffer& standardOutput() {
  // Never destroyed: std::cout may still be flushed as the program ends.
  static FdBuffer* const buffer = new FdBuffer(STDOUT_FILENO);
  return *buffer;
}

}  // namespace

void useStandardOutputBuffer() { std::cout.rdbuf(&standardOutput()); }

int standardOutputError() {
  std::cout.flush();
  return standardOutput().error();
}

ExitStatus finishStandardOutput(ExitStatus status) {
  FdBuffer& out = standardOutput();
  std::cout.flush();
  out.drain();
  int error = out.error();
  if (error == 0 && ::close(STDOUT_FILENO) != 0 && errno != EINTR) error = errno;
  // The run's own failure says more than that its report was not read to the end.
  if (error == EPIPE) return status == ExitStatus::kSuccess ? ExitStatus::kBrokenPipe : status;
  if (error != 0) {
    std::cerr << "vorax: cannot write to standard output: " << reason(error) << "\n";
    return ExitStatus::kBadInput;
  }
  return status;
}

}  // namespace vorax::cli
