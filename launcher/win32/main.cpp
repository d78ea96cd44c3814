// Entry of the launcher Vyr6 on Windows: the module's own file name picks its
// role.
#include <memory>
#include <string>
#include <vector>

#include "Environment.h"
#include "ExceptionDisplay.h"
#include "Text.h"
#include "Vyr7MainU.h"
#include "WindowsApi.h"

namespace {

constexpr unsigned kCloseAfterMilliseconds = 5000;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::vector<std::u16string> parameters;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    parameters.push_back(platform::FromUtf8(arguments[i]));
  }
  std::unique_ptr<TVyr7MainForm> form;
  // If the constructor throws (for instance when no window can be created), the exception is shown
  // and form stays empty, so main returns 0 without entering the loop.
  ui::win32::RunGuarded([&] {
    form = std::make_unique<TVyr7MainForm>(platform::ExecutablePath(), parameters,
                                           kCloseAfterMilliseconds);
  });
  if (!form) return 0;
  form->Show();
  MSG message;
  // GetMessageW returns 0 on the quit posted at WM_DESTROY and -1 on failure; either one ends the
  // loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
