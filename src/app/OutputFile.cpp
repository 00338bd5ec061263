#include "app/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Links followed before a chain counts as a loop (the system's own limit).
constexpr int kMaxLinks = 40;

// Where a write to a name lands.
struct Target {
  fs::path path;  // the name, or the end of its chain of links
  bool exists = false;
  struct stat st {};  // of `path`, when it exists
  std::string problem;
};

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

Target Resolve(const fs::path& file) {
  Target t;
  if (file.empty()) {
    t.problem = "no file name given";
    return t;
  }
  if (file.native().find('\0') != std::string::npos) {
    t.problem = "the file name holds a NUL character";
    return t;
  }
  fs::path at = file;
  // A message names what the user typed, and where its links led.
  const auto named = [&] { return at == file ? file.string() : file.string() + " (a link to " + at.string() + ")"; };
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      const int err = errno;
      if (err != ENOENT) {
        t.problem = "cannot reach " + named() + ": " + ErrnoText(err);
        return t;
      }
      // The name is free; its folder must be there (a command never makes folders it was not asked for).
      const fs::path folder = at.parent_path().empty() ? fs::path(".") : at.parent_path();
      struct stat fst {};
      if (::stat(folder.c_str(), &fst) != 0) {
        const int ferr = errno;
        t.problem = ferr == ENOENT ? "no folder " + folder.string() + " for " + named()
                                   : "cannot reach the folder of " + named() + ": " + ErrnoText(ferr);
        return t;
      }
      if (!S_ISDIR(fst.st_mode)) {
        t.problem = folder.string() + " is not a folder, so " + named() + " cannot be written";
        return t;
      }
      t.path = at;
      return t;
    }
    if (S_ISLNK(st.st_mode)) {
      if (hops == kMaxLinks) {
        t.problem = file.string() + " is a loop of symbolic links";
        return t;
      }
      std::error_code ec;
      const fs::path to = fs::read_symlink(at, ec);
      if (ec) {
        t.problem = "cannot read the link " + named() + ": " + ec.message();
        return t;
      }
      at = to.is_absolute() ? to : at.parent_path() / to;
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      t.problem = named() + " is " + KindOf(st.st_mode) + ", not a regular file; it is not written";
      return t;
    }
    t.path = at;
    t.exists = true;
    t.st = st;
    return t;
  }
}

// Whether two resolved names are one file: the same inode when both exist, else the same place.
bool SameFile(const Target& a, const Target& b) {
  if (a.exists && b.exists) return a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino;
  if (a.exists != b.exists) return false;
  std::error_code ea, eb;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a.path, ea), ea);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b.path, eb), eb);
  return !ea && !eb && pa == pb;
}

std::string WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ErrnoText(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

std::string CheckOutputTarget(const fs::path& file, const fs::path& keep) {
  const Target t = Resolve(file);
  if (!t.problem.empty()) return t.problem;
  if (!keep.empty()) {
    const Target k = Resolve(keep);
    // A store whose own name cannot be resolved is compared by that name.
    if (SameFile(t, k.problem.empty() ? k : Target{keep, false, {}, {}}))
      return file.string() + " is the preferences store" + (file == keep ? std::string() : " (" + keep.string() + ")") +
             "; it is not overwritten";
  }
  return {};
}

std::string WriteOutputFile(const fs::path& file, std::string_view bytes) {
  const Target t = Resolve(file);
  if (!t.problem.empty()) return t.problem;
  const std::string name = file.string();
  // A name of this writer's own: two runs (or two writes of one run) never share a temporary file.
  static std::atomic<unsigned> serial{0};
  fs::path temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    temp = t.path;
    temp += "." + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".part";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0 && errno != EEXIST) return "cannot write " + name + ": " + ErrnoText(errno);
  }
  if (fd < 0) return "cannot write " + name + ": every temporary name beside it is taken";
  // A replaced file keeps who may read it.
  if (t.exists) (void)::fchmod(fd, t.st.st_mode & 0777);
  std::string problem = WriteAll(fd, bytes);
  // Network and some local file systems report a failed write only at the sync or the close.
  if (problem.empty() && ::fsync(fd) != 0 && errno != EINVAL) problem = ErrnoText(errno);
  if (::close(fd) != 0 && problem.empty()) problem = ErrnoText(errno);
  if (problem.empty() && ::rename(temp.c_str(), t.path.c_str()) != 0) problem = ErrnoText(errno);
  if (!problem.empty()) {
    ::unlink(temp.c_str());
    return "cannot write " + name + ": " + problem;
  }
  return {};
}

std::string RefuseInputAsOutput(const fs::path& out, const fs::path& input) {
  std::error_code ec;
  if (std::filesystem::exists(out, ec) && std::filesystem::equivalent(out, input, ec))
    return out.string() + " is the input file; it is not overwritten";
  return {};
}

}  // namespace app
