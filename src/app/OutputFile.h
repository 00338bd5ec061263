#pragma once
// Writing what a command makes (reports, state dumps, pictures) to a file named on the command
// line, with every step checked: a full disk or a device that takes nothing is an error, not an
// empty file reported as written.
#include <filesystem>
#include <string>
#include <string_view>

namespace app {

/// Writes `bytes` to `file` (created or truncated). "" on success, else what went wrong with the file named.
std::string WriteOutputFile(const std::filesystem::path& file, std::string_view bytes);

/// A PNG of `width` x `height` RGBA pixels (rows bottom up when `flip`), written as above.
std::string WritePng(const std::filesystem::path& file, int width, int height, const unsigned char* rgba, bool flip);

/// "" when `out` may be written, else why not: it is one of the command's own inputs.
std::string RefuseInputAsOutput(const std::filesystem::path& out, const std::filesystem::path& input);

}  // namespace app
