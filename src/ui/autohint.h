// The status bar shows the hint of the control under the pointer or of the highlighted menu item.
#pragma once

class QStatusBar;
class QWidget;
class QString;

// A widget shows hints when its dynamic bool property "showHint" says so, or, without that
// property, when it has a hint. Its hint is its statusTip, else its toolTip.
// The status bar then follows the nearest widget from the one under the pointer up through its
// parents that shows hints, and is cleared when there is none or its hint is empty.
void InstallAutoHint(QStatusBar* statusBar);

// The hint the status bar shows for a pointer over `widget`.
QString HintFor(const QWidget* widget);
