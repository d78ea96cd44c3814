/*
 * Brackets a start between host.StartBegun and host.StartEnded: StartEnded gets the returned
 * message on success, or the error's text before the exception is rethrown.
 */
#include "LoggedStart.h"

#include <exception>

#include "BootstrapHost.h"
#include "Text.h"

void RunLoggedStart(BootstrapHost& host, const StartDescription& description,
                    const std::function<std::u16string()>& start) {
  host.StartBegun(description);
  std::u16string shown;
  try {
    shown = start();
  } catch (const std::exception& error) {
    host.StartEnded(u"", platform::FromUtf8(error.what()));
    throw;
  } catch (...) {
    host.StartEnded(u"", u"an unexpected failure");
    throw;
  }
  host.StartEnded(shown, u"");
}
