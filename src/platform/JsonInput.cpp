#include "platform/JsonInput.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

// Builds the document as the library's own builder does (a repeated key keeps its first place and
// its last value), but finds an object's keys through an index once the object is large: the
// ordered object searches its keys one by one, which made an object of many keys quadratic.
template <class J>
class Builder {
 public:
  explicit Builder(J& root) : root_(root) {}

  void Value(J&& v) { Put(std::move(v)); }
  void Key(typename J::string_t& k) { key_ = std::move(k); }
  void Open(J&& empty) { open_.push_back(OpenContainer{Put(std::move(empty)), {}}); }
  void Close() { open_.pop_back(); }

 private:
  static constexpr size_t kIndexFrom = 32;  // keys below this are searched, not indexed
  // The containers open from the root down. Each points into its parent, which only grows while
  // it is the innermost open one: then none of its elements is open, so no pointer here moves.
  struct OpenContainer {
    J* value;
    std::unordered_map<typename J::string_t, size_t> index;  // of an ordered object once large
  };

  J* Put(J&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    OpenContainer& top = open_.back();
    if (top.value->is_array()) {
      auto& array = top.value->template get_ref<typename J::array_t&>();
      array.push_back(std::move(v));
      return &array.back();
    }
    auto& object = top.value->template get_ref<typename J::object_t&>();
    if constexpr (std::is_same_v<typename J::object_t, typename nlohmann::ordered_json::object_t>) {
      // The ordered object is a list of entries; its own operator[] would search it.
      typename J::object_t::Container& entries = object;
      if (entries.size() >= kIndexFrom && top.index.empty())
        for (size_t i = 0; i < entries.size(); ++i) top.index.emplace(entries[i].first, i);
      if (!top.index.empty()) {
        const auto [at, fresh] = top.index.emplace(key_, entries.size());
        if (!fresh) return &(entries[at->second].second = std::move(v));
      } else {
        for (auto& entry : entries)
          if (entry.first == key_) return &(entry.second = std::move(v));
      }
      entries.emplace_back(std::move(key_), std::move(v));
      return &entries.back().second;
    } else {
      return &(object[std::move(key_)] = std::move(v));
    }
  }

  J& root_;
  std::vector<OpenContainer> open_;
  typename J::string_t key_;
};

// Builds the document, counting the nesting as it goes and keeping the library's position of an
// error. (The library's filtering parser is not used: it scans the whole parent container after
// each nested value, which makes a long list quadratic.)
template <class J>
class LimitedSax {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  LimitedSax(J& root, const JsonReadOptions& options) : builder_(root), options_(options) {}

  bool null() { return Keep(J(nullptr)); }
  bool boolean(bool v) { return Keep(J(v)); }
  bool number_integer(number_integer_t v) { return Keep(J(v)); }
  bool number_unsigned(number_unsigned_t v) { return Keep(J(v)); }
  bool number_float(number_float_t v, const string_t&) { return Keep(J(v)); }
  bool string(string_t& v) { return Keep(J(std::move(v))); }
  bool binary(binary_t& v) { return Keep(J::binary(std::move(v))); }

  bool start_object(std::size_t) { return Open(J::value_t::object); }
  bool start_array(std::size_t) { return Open(J::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(string_t& k) {
    if (InHollow()) return true;
    nextHollow_ = depth_ == 1 && !options_.hollowKey.empty() && k == options_.hollowKey;
    builder_.Key(k);
    return true;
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

  bool Keep(J&& v) {
    if (!InHollow()) builder_.Value(std::move(v));
    return true;
  }

  bool Open(typename J::value_t kind) {
    if (depth_ >= options_.maxDepth) {
      tooDeep_ = true;
      return false;
    }
    ++depth_;
    if (nextHollow_ && depth_ == 2) hollowFrom_ = depth_;
    nextHollow_ = false;
    if (!Hollowed()) builder_.Open(J(kind));
    return true;
  }

  bool Close() {
    if (!Hollowed()) builder_.Close();
    if (depth_ == hollowFrom_) hollowFrom_ = 0;
    --depth_;
    return true;
  }

  Builder<J> builder_;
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
