#pragma once
// Reading JSON from outside the game (scenarios, replays, scene and template files, animation
// controllers, the preferences store) with the limits that keep a hostile file harmless: the
// nesting is counted while the text is parsed, never by walking the value afterwards, and a file
// is read up to a size and no further. Everything after the parse may then walk a value without
// fear of the stack: no document it sees nests deeper than its limit.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

using Json = nlohmann::ordered_json;

/// How deep a document's arrays and objects may nest (`[[1]]` nests 2 deep). Deeper documents are
/// refused while they are parsed.
inline constexpr int kMaxJsonDepth = 256;

/// "line L, column C" of a byte offset in a text, for messages about JSON files.
std::string LineColumn(std::string_view text, size_t byte);

/// A text that is not JSON, or nests too deep. The message is the place and the reason, the same
/// for every file the game reads: "line L, column C: not valid JSON: <reason>", or
/// "line L, column C: nests deeper than 256 levels (the most a file may nest)".
struct JsonSyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JsonReadOptions {
  int maxDepth = kMaxJsonDepth;
  /// A key of the top-level object whose value is kept hollow: an object or array there stays
  /// empty in the result (its contents are still parsed and checked), for a caller that reads that
  /// part apart into a different kind of document.
  std::string_view hollowKey;
};

/// Parses a whole document; throws JsonSyntaxError. Linear in the text's size.
template <class J>
J ParseJsonAs(std::string_view text, const JsonReadOptions& options = {});
extern template Json ParseJsonAs<Json>(std::string_view, const JsonReadOptions&);
extern template nlohmann::json ParseJsonAs<nlohmann::json>(std::string_view, const JsonReadOptions&);

inline Json ParseJson(std::string_view text, const JsonReadOptions& options = {}) { return ParseJsonAs<Json>(text, options); }

/// A file that cannot be read whole: missing, a folder, unreadable, or larger than allowed. The
/// message is the problem without the file's path: "cannot read the scenario file", "the scenario
/// file is larger than 64 MB (the most that is read)".
struct FileReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Reads a whole file, or a pipe or device, but never more than `maxBytes` + 1 bytes of it: a
/// longer input is refused as soon as it shows to be longer. `what` names the file in the message
/// ("the scenario file").
std::string ReadFileAtMost(const std::filesystem::path& file, size_t maxBytes, std::string_view what);

/// A size as a message says it: "64 MB" for whole megabytes (2^20 bytes), else "N bytes".
std::string SizeText(size_t bytes);

}  // namespace engine
