#pragma once
// The launcher as a top-level window of the system's window system.
#include <QRect>
#include <QWidget>

namespace pelk {

// The type of top-level window the launcher is. On Windows a dialog, which has the same Win32
// styles as a plain window with the launcher's hints, but which Qt places with no look at the
// graphics adapter: for a plain window it asks Direct3D 9 for the adapter first, and under Wine
// that alone loads the host's GL driver (some 90 MB held for the life of the program). Elsewhere
// a plain window: X11 window managers decorate and place a dialog without a parent differently.
Qt::WindowType launcherWindowType();

// Keeps `window`, just placed at `place` (its geometry) and about to be shown, there once the
// system has shown it. Under Wine, an X11 window manager that places a new window by itself
// (evilwm puts it by the pointer) reads no place from the program: the window's first move
// elsewhere is put back, once. Elsewhere the system keeps the place it is given.
void keepPlaceOnceShown(QWidget* window, const QRect& place);

}  // namespace pelk
