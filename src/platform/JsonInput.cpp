#include "platform/JsonInput.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace engine {
namespace {

// Builds the document through the library's own builder, but counts the nesting as it goes and
// keeps the library's position of an error. (The library's filtering parser is not used: it scans
// the whole parent container after each nested value, which makes a long list quadratic.)
template <class J>
class LimitedSax {
 public:
  using Builder = nlohmann::detail::json_sax_dom_parser<J>;
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  LimitedSax(J& root, const JsonReadOptions& options) : builder_(root, false), options_(options) {}

  bool null() { return InHollow() || builder_.null(); }
  bool boolean(bool v) { return InHollow() || builder_.boolean(v); }
  bool number_integer(number_integer_t v) { return InHollow() || builder_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return InHollow() || builder_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return InHollow() || builder_.number_float(v, s); }
  bool string(string_t& v) { return InHollow() || builder_.string(v); }
  bool binary(binary_t& v) { return InHollow() || builder_.binary(v); }

  bool start_object(std::size_t n) { return Open() && (Hollowed() || builder_.start_object(n)); }
  bool start_array(std::size_t n) { return Open() && (Hollowed() || builder_.start_array(n)); }
  bool end_object() { return Close() || builder_.end_object(); }
  bool end_array() { return Close() || builder_.end_array(); }

  bool key(string_t& k) {
    if (InHollow()) return true;
    nextHollow_ = depth_ == 1 && !options_.hollowKey.empty() && k == options_.hollowKey;
    return builder_.key(k);
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    errorAt_ = position;
    reason_ = e.what();
    return false;
  }

  bool TooDeep() const { return tooDeep_; }
  const std::optional<size_t>& ErrorAt() const { return errorAt_; }
  const std::string& Reason() const { return reason_; }

 private:
  // A key or plain value inside the hollow key's container: parsed, not kept.
  bool InHollow() const { return hollowFrom_ > 0 && depth_ >= hollowFrom_; }
  // A container just opened (or about to close) inside the hollow one.
  bool Hollowed() const { return hollowFrom_ > 0 && depth_ > hollowFrom_; }

  bool Open() {
    if (depth_ >= options_.maxDepth) {
      tooDeep_ = true;
      return false;
    }
    ++depth_;
    if (nextHollow_ && depth_ == 2) hollowFrom_ = depth_;
    nextHollow_ = false;
    return true;
  }
  // True when the container closed was inside the hollow one (nothing to tell the builder).
  bool Close() {
    const bool inside = Hollowed();
    if (depth_ == hollowFrom_) hollowFrom_ = 0;
    --depth_;
    return inside;
  }

  Builder builder_;
  const JsonReadOptions& options_;
  int depth_ = 0;
  int hollowFrom_ = 0;
  bool nextHollow_ = false;
  bool tooDeep_ = false;
  std::optional<size_t> errorAt_;
  std::string reason_;
};

// Where the nesting first passes the limit: brackets counted outside strings.
size_t FirstTooDeep(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// The library's reason without its prefix ("[json.exception.parse_error.101] parse error at line
// 1, column 2: "), which means nothing to a reader: the place is counted here, the same way for
// every file.
std::string PlainReason(std::string reason) {
  if (reason.rfind("[json.exception.", 0) == 0)
    if (const size_t end = reason.find("] "); end != std::string::npos) reason.erase(0, end + 2);
  if (reason.rfind("parse error", 0) == 0)
    if (const size_t at = reason.find(": "); at != std::string::npos) reason.erase(0, at + 2);
  return reason;
}

}  // namespace

std::string LineColumn(std::string_view text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

template <class J>
J ParseJsonAs(std::string_view text, const JsonReadOptions& options) {
  J root;
  LimitedSax<J> sax(root, options);
  bool ok = false;
  try {
    ok = J::sax_parse(text.begin(), text.end(), &sax);
  } catch (const nlohmann::detail::exception& e) {
    // The builder's own refusals (a length no container can hold) carry no place.
    throw JsonSyntaxError("the file: not valid JSON: " + PlainReason(e.what()));
  }
  if (sax.TooDeep())
    throw JsonSyntaxError(LineColumn(text, FirstTooDeep(text, options.maxDepth)) + ": nests deeper than " +
                          std::to_string(options.maxDepth) + " levels (the most a file may nest)");
  if (!ok) {
    const size_t at = sax.ErrorAt().value_or(0);
    throw JsonSyntaxError(LineColumn(text, at == 0 ? 0 : at - 1) + ": not valid JSON: " + PlainReason(sax.Reason()));
  }
  return root;
}

template Json ParseJsonAs<Json>(std::string_view, const JsonReadOptions&);
template nlohmann::json ParseJsonAs<nlohmann::json>(std::string_view, const JsonReadOptions&);

std::string SizeText(size_t bytes) {
  constexpr size_t kMb = size_t{1} << 20;
  if (bytes % kMb == 0) return std::to_string(bytes / kMb) + " MB";
  return std::to_string(bytes) + " bytes";
}

std::string ReadFileAtMost(const std::filesystem::path& file, size_t maxBytes, std::string_view what) {
  // A folder opens as a stream on some systems and reads as nothing: say what it is.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) throw FileReadError("cannot read " + std::string(what) + " (it is a folder)");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FileReadError("cannot read " + std::string(what));
  std::string text;
  // Read in pieces, whatever the file claims to be: a pipe or a device has no size to ask.
  constexpr size_t kPiece = size_t{1} << 16;
  while (text.size() <= maxBytes) {
    const size_t want = std::min(kPiece, maxBytes + 1 - text.size());
    const size_t had = text.size();
    text.resize(had + want);
    in.read(text.data() + had, static_cast<std::streamsize>(want));
    text.resize(had + static_cast<size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) throw FileReadError("cannot read " + std::string(what));
  if (text.size() > maxBytes)
    throw FileReadError(std::string(what) + " is larger than " + SizeText(maxBytes) + " (the most that is read)");
  return text;
}

}  // namespace engine
