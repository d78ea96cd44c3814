// The system's log on Windows: the Application event log through
// ReportEventW, source "Vyr", one event for the lines of a start. The source
// is not registered with a message file, so the event viewer shows the text
// as the event's inserted string. A log that cannot be opened or written
// (no rights, the service stopped, Wine) is passed over.
#include "SystemLog.h"
#include "Text.h"
#include "WindowsApi.h"

namespace platform {

namespace {

constexpr wchar_t kSource[] = L"Vyr";
constexpr DWORD kStartEventId = 1;
// An inserted string of an event holds at most 31839 characters.
constexpr std::size_t kLongestEventText = 31000;

WORD EventTypeOf(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::Information:
      return EVENTLOG_INFORMATION_TYPE;
    case LogSeverity::Warning:
      return EVENTLOG_WARNING_TYPE;
    case LogSeverity::Error:
      return EVENTLOG_ERROR_TYPE;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

}  // namespace

SystemLog::SystemLog() = default;

SystemLog::~SystemLog() {
  Report();
}

void SystemLog::Write(LogSeverity severity, std::string_view line) {
  PendingText.append(line);
  PendingText += "\r\n";
  if (severity > PendingSeverity) PendingSeverity = severity;
}

void SystemLog::Report() {
  if (PendingText.empty()) return;
  const std::u16string text = FromUtf8(PendingText);
  std::wstring wide(text.begin(), text.end());
  if (wide.size() > kLongestEventText) wide.resize(kLongestEventText);
  PendingText.clear();
  const LogSeverity severity = PendingSeverity;
  PendingSeverity = LogSeverity::Information;
  HANDLE source = RegisterEventSourceW(nullptr, kSource);
  if (source == nullptr) return;
  const wchar_t* strings[] = {wide.c_str()};
  ReportEventW(source, EventTypeOf(severity), 0, kStartEventId, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

}  // namespace platform
