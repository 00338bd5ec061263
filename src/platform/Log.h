#pragma once
// The engine's log: plain lines and warning lines (and errors from the edges of the program).
// Every line goes to standard error unless muted, and to every capture that is listening, so
// tests and the scenario report see exactly what a player's terminal would.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogKind { Log, Warning, Error };

const char* LogKindName(LogKind kind);

struct LogLine {
  LogKind kind = LogKind::Log;
  std::string text;
  int64_t frame = 0;  ///< Frame number when the line was written (0 before the first frame).
};

class Log {
 public:
  static void Write(LogKind kind, std::string_view text);
  static void Info(std::string_view text) { Write(LogKind::Log, text); }
  static void Warning(std::string_view text) { Write(LogKind::Warning, text); }
  static void Error(std::string_view text) { Write(LogKind::Error, text); }

  /// Whether lines are echoed to standard error (on by default).
  static void SetEcho(bool echo);
  static bool Echo();
  /// Whether plain lines are echoed too (on by default); warnings and errors are whenever the
  /// echo is on. The command line echoes plain lines only when asked to be verbose.
  static void SetEchoPlain(bool echo);
  static bool EchoPlain();
  /// The frame number stamped on new lines; the engine's frame loop keeps it current.
  static void SetFrame(int64_t frame);
};

/// Sets the echo for as long as it lives, then puts back what was there (also when a throw leaves).
class LogEchoScope {
 public:
  explicit LogEchoScope(bool echo) : previous_(Log::Echo()) { Log::SetEcho(echo); }
  ~LogEchoScope() { Log::SetEcho(previous_); }
  LogEchoScope(const LogEchoScope&) = delete;
  LogEchoScope& operator=(const LogEchoScope&) = delete;

 private:
  bool previous_;
};

/// Records every line written while it lives. Captures nest; each sees every line.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  /// Texts only, in order.
  std::vector<std::string> Texts() const;
  /// How many lines have exactly this text.
  int Count(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  friend class Log;
  std::vector<LogLine> lines_;
};

}  // namespace engine
