/*
 * Reads a whole small regular file into memory and gives nothing when it is larger than the limit.
 */
#include "core/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/unique_fd.h"

namespace vt {

std::optional<std::string> read_small_file(const std::string& path, std::size_t max_bytes) {
  // Non-blocking so that a FIFO in the file's place cannot stall the reader.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  // The regular-file test is made on the opened descriptor rather than the path, so it applies to
  // the file that is actually read.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    // The limit is checked before appending, so a file of exactly max_bytes is accepted.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) return std::nullopt;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace vt
