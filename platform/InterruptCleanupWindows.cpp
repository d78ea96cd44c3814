// On Windows a console's Ctrl+C ends the process from another thread while
// the files are open: nothing is removed here, the next writer does it.
#include "InterruptCleanup.h"

namespace platform {

InterruptCleanup::InterruptCleanup() = default;
InterruptCleanup::~InterruptCleanup() = default;

bool InterruptCleanup::Add(std::u16string_view) {
  return true;
}

void InterruptCleanup::DropAll() {}

}  // namespace platform
