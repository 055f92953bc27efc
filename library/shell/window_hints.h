/* What a top-level window tells the X11 window manager beyond what the toolkit says: whether it
 * offers to maximise the window, and the aspect ratio it keeps while the user resizes the window.
 * GUI thread. */
#ifndef ZEL_LIBRARY_SHELL_WINDOW_HINTS_H
#define ZEL_LIBRARY_SHELL_WINDOW_HINTS_H

#include <QMargins>
#include <QSize>

class QWidget;

namespace ZelShell {

/* Shows or hides the window's maximise button; the manager hears at once and the native window
 * stays the same. */
void setMaximizeButton(QWidget *window, bool isShown);
/* While `ratio` is not empty, the manager keeps the window's size, less `aroundContent`, at that
 * ratio whenever it resizes the window (the size hints, written again each time the toolkit
 * rewrites them, also for a native window made anew). An empty ratio lifts the constraint. */
void setAspectRatioHint(QWidget *window, QSize ratio, QMargins aroundContent);

}  // namespace ZelShell

#endif
