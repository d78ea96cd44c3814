// The system beep that precedes some message boxes. GUI thread only.
#pragma once

namespace ui {

// Sounds the toolkit's beep; silent where there is no display (offscreen).
void Beep();

}  // namespace ui
