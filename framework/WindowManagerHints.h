#pragma once
// What a window's frame offers, as the window manager is asked for it: the
// buttons and functions its record allows, and no others. Qt's window flags
// cannot say this on X11, so there the hints are written by hand; on every
// other platform the flags are all there is and nothing is done here.
// Internal to the framework.

class QWidget;
struct WindowRecord;

namespace fw::detail {

// Asks the window manager for exactly the buttons and functions the record
// allows on the top-level widget: now, when its native window exists, and
// again each time Qt makes the native window, since Qt then writes hints of
// its own. To be called after the widget's window flags are set.
void ApplyWindowManagerHints(QWidget* top, const WindowRecord& r);

}  // namespace fw::detail
