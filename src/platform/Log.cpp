/*
 * Sends each log line to standard error, subject to two echo switches, and to every live capture
 * whatever the switches say. All of them share one process-wide state.
 */
#include "platform/Log.h"

#include <algorithm>
#include <iostream>

namespace engine {
namespace {
struct LogState {
  bool echo = true;
  bool echoPlain = true;
  int64_t frame = 0;
  std::vector<LogCapture*> captures;
};
// Built on the first call, so logging works even from another file's static initialiser.
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

const char* LogKindName(LogKind kind) {
  switch (kind) {
    case LogKind::Log: return "log";
    case LogKind::Warning: return "warning";
    case LogKind::Error: return "error";
  }
  return "log";
}

void Log::Write(LogKind kind, std::string_view text) {
  LogState& s = State();
  // With echo on and echoPlain off, a warning prints but a plain line does not.
  if (s.echo && (kind != LogKind::Log || s.echoPlain)) {
    std::cerr << (kind == LogKind::Log ? "" : kind == LogKind::Warning ? "warning: " : "error: ") << text
              << '\n';
  }
  // Each capture stores its own copy, since the caller's view may not outlive the call.
  for (LogCapture* c : s.captures) c->lines_.push_back(LogLine{kind, std::string(text), s.frame});
}

void Log::SetEcho(bool echo) { State().echo = echo; }
bool Log::Echo() { return State().echo; }
void Log::SetEchoPlain(bool echo) { State().echoPlain = echo; }
bool Log::EchoPlain() { return State().echoPlain; }
void Log::SetFrame(int64_t frame) { State().frame = frame; }

LogCapture::LogCapture() { State().captures.push_back(this); }
LogCapture::~LogCapture() {
  auto& v = State().captures;
  // Removal by address lets captures end in any order and leaves Write no dangling pointer.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  out.reserve(lines_.size());
  for (const auto& l : lines_) out.push_back(l.text);
  return out;
}

int LogCapture::Count(std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

}  // namespace engine
