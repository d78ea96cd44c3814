// Entry of Tavra7 on Windows: the window, its message loop (with the dialog
// keys: Enter presses OK, Escape the cancel button), and the standard
// exception display for whatever escapes.
#include <memory>
#include <string>
#include <vector>

#include "Environment.h"
#include "ExceptionDisplay.h"
#include "Tavra7MainU.h"
#include "Text.h"
#include "WindowsApi.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::unique_ptr<TTavra7MainF> form;
  ui::win32::RunGuarded([&] {
    Tavra7Launch launch;
    launch.ExecutablePath = platform::ExecutablePath();
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      launch.Parameters.push_back(platform::FromUtf8(arguments[i]));
    }
    form = std::make_unique<TTavra7MainF>(std::move(launch));
  });
  if (!form) return 0;
  form->Show();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (form->Handle() != nullptr && IsDialogMessageW(form->Handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
