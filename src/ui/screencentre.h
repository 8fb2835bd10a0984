// Centring a window on its screen by its frame, title bar included, as the user sees it.
#pragma once

class QWidget;

// Moves `window` so that its frame is centred on its screen. Before its first showing the frame is
// not known yet: another visible window's frame stands for it, and once the window manager has
// added the frame the window is centred again by the true one.
void CentreOnScreen(QWidget* window);
