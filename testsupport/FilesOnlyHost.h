// A bootstrap host for tests of what the bootstraps do to files: the file
// effects are the real ones; message boxes, beeps and program starts do nothing
// (a start succeeds). For test targets that link the bootstrap library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "BootstrapHost.h"

class FilesOnlyHost : public BootstrapHost {
 public:
  void ShowMessage(std::u16string_view, std::u16string_view) override {}
  void Beep(unsigned) override {}
  std::optional<std::u16string> StartProgram(std::u16string_view, std::u16string_view) override {
    return std::nullopt;
  }
};
