// Entry of the launcher Vyr6: the executable's own name picks its role.
#include <memory>
#include <string>
#include <vector>

#include "ApplicationEntry.h"
#include "Environment.h"
#include "Text.h"
#include "Vyr7MainU.h"

namespace {

constexpr int kCloseAfterMilliseconds = 5000;

}  // namespace

int main(int argc, char** argv) {
  platform::SetInvocationPath(argc > 0 ? argv[0] : "");
  // Taken before the toolkit sees them: the launcher passes its parameters on
  // as they were given.
  std::vector<std::u16string> parameters;
  for (int i = 1; i < argc; ++i) parameters.push_back(platform::FromUtf8(argv[i]));
  return ui::RunApplication(argc, argv, [&parameters] {
    return std::make_unique<TVyr7MainForm>(platform::ExecutablePath(), parameters,
                                           kCloseAfterMilliseconds);
  });
}
