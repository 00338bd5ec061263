/*
 * Writes a buffer to a file through POSIX calls and reports trouble as text, an empty string
 * meaning success. Opening truncates the file, so RefuseInputAsOutput has to be asked before
 * WriteOutputFile.
 */
#include "app/OutputFile.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {
std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }
}  // namespace

std::string WriteOutputFile(const std::filesystem::path& file, std::string_view bytes) {
  // c_str() would end at the NUL and open a shorter name.
  if (file.string().find('\0') != std::string::npos) return "the file name holds a NUL character";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return "cannot create " + file.string() + ": " + ErrnoText(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before close can change errno. A write of zero bytes counts as a full disk, or the
      // loop would never end.
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return "cannot write " + file.string() + ": " + ErrnoText(err);
    }
    done += static_cast<size_t>(n);
  }
  // Network and some local file systems report a failed write only here.
  if (::close(fd) != 0) return "cannot write " + file.string() + ": " + ErrnoText(errno);
  return {};
}

std::string RefuseInputAsOutput(const std::filesystem::path& out, const std::filesystem::path& input) {
  std::error_code ec;
  // Compares the files themselves, so a link or another spelling of the path is caught.
  if (std::filesystem::exists(out, ec) && std::filesystem::equivalent(out, input, ec))
    return out.string() + " is the input file; it is not overwritten";
  return {};
}

}  // namespace app
