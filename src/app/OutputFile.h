#pragma once
// Writing what a command makes (reports, state dumps, replays, pictures) to a file named on the
// command line, with every step checked: a full disk or a device that takes nothing is an error,
// not an empty file reported as written.
//
// Only a regular file (or a name not yet taken, in a folder that exists) is ever replaced, and
// always whole: the bytes go to a temporary file of this writer's own beside it, which is then
// renamed over it. A symbolic link is followed to the file it names, which is written instead
// (the link stays a link); a device, a FIFO, a folder or a socket is refused and left alone.
#include <filesystem>
#include <string>
#include <string_view>

namespace app {

/// "" when `file` may be written as above, else one line naming the path and what is in the way.
/// `keep`, when not empty, is a file that must never be replaced (the preferences store): `file`
/// is refused when it is that file, through links or another name.
std::string CheckOutputTarget(const std::filesystem::path& file, const std::filesystem::path& keep = {});

/// Writes `bytes` to `file` (through a link to its target). "" on success, else what went wrong
/// with the file named; nothing at `file` changes then.
std::string WriteOutputFile(const std::filesystem::path& file, std::string_view bytes);

/// A PNG of `width` x `height` RGBA pixels (rows bottom up when `flip`), written as above.
std::string WritePng(const std::filesystem::path& file, int width, int height, const unsigned char* rgba, bool flip);

/// "" when `out` may be written, else why not: it is one of the command's own inputs.
std::string RefuseInputAsOutput(const std::filesystem::path& out, const std::filesystem::path& input);

}  // namespace app
