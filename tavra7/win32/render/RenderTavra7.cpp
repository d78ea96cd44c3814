// Renders the Win32 Tavra7 window in each of its four interface languages into
// "tavra7-<code>.bmp" in the folder given as the only argument, for a look at
// the layout with the system's fonts (run it under a display: Wine on Xvfb).
// The window is copied with its frame and controls as drawn.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Environment.h"
#include "Languages.h"
#include "Tavra7MainU.h"
#include "Text.h"
#include "WindowsApi.h"

namespace {

// Handles the messages that are waiting, so the window has painted.
void Settle() {
  MSG message;
  for (int round = 0; round < 20; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(20);
  }
}

// The window's pixels as a 24-bit bottom-up BMP file.
bool SaveWindow(HWND window, const std::string& file) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  const HDC source = GetWindowDC(window);
  const bool copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  ReleaseDC(window, source);
  GdiFlush();
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  header.bfSize = header.bfOffBits + imageBytes;
  info.bmiHeader.biSizeImage = imageBytes;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof(header));
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
  out.write(static_cast<const char*>(pixels), imageBytes);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return copied && out.good();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: tavra7-render OUTPUT-FOLDER\n");
    return 2;
  }
  const std::string& folder = arguments[1];
  for (int language = 0; language < 4; ++language) {
    Tavra7Launch launch;
    // No settings file lies there, so the window starts from the defaults.
    launch.ExecutablePath = platform::FromUtf8(folder + "\\Tavra7.exe");
    TTavra7MainF window(launch);
    window.Show();
    Settle();
    const std::u16string item =
        u"RG_lgItem" + std::u16string(1, static_cast<char16_t>(u'0' + language));
    SendMessageW(window.Control(item), BM_CLICK, 0, 0);
    Settle();
    const std::string file =
        folder + "\\tavra7-" + platform::ToUtf8(LanguageCode(language)) + ".bmp";
    if (!SaveWindow(window.Handle(), file)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
    std::printf("%s\n", file.c_str());
  }
  return 0;
}
