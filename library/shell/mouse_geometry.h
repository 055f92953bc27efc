/* What the mouse conversions need of a graphics window, read on the main thread at once, and the
 * conversions themselves as plain arithmetic on it. Rectangles and points here have their origin
 * at the bottom left, y growing upward, in points. */
#ifndef ZEL_LIBRARY_SHELL_MOUSE_GEOMETRY_H
#define ZEL_LIBRARY_SHELL_MOUSE_GEOMETRY_H

#include "library/shell/mouse.h"

#include <QPointF>
#include <QRectF>

class QScreen;
class ZelGraphicsWindow;

struct ZelMouseGeometry
{
	QRectF frame;         // the window in global screen points, without the manager's decoration
	QRectF decorated;     // the same with the window manager's decoration
	QRectF screen;        // the window's screen in global screen points; empty when none
	QRectF contentFrame;  // the view in window coordinates
	QRectF viewport;      // where the frame is drawn, in view coordinates
	bool isFullScreen = false;
	bool isKey = false;
};

namespace ZelMouseGeometryOf {

/* Main thread; a NULL window gives empty rectangles. */
ZelMouseGeometry window(const ZelGraphicsWindow *window);
/* Any thread: the same, read on the main thread. */
ZelMouseGeometry windowFromAnyThread(ZelWindowReference window);

/* The one place X11's coordinates (origin at the primary screen's top left, y down) turn into
 * global screen points and back. Main thread. */
QPointF globalPoint(QPointF x11);
QRectF globalRect(QRectF x11);
QPointF x11Point(QPointF global);
/* The main screen: the active window's, else the primary one; NULL without screens. */
QScreen *mainScreen();

}  // namespace ZelMouseGeometryOf

namespace ZelMouseConversion {

ZelPoint2d view(QPointF point, const ZelMouseGeometry &geometry);
ZelPoint2d window(QPointF point, const ZelMouseGeometry &geometry, bool *inside);
ZelPoint2d fullScreen(QPointF point, const ZelMouseGeometry &geometry, bool *inside);
ZelPoint2d delta(QPointF delta, const ZelMouseGeometry &geometry);
/* A global screen point in the window's coordinates. */
QPointF fromScreen(QPointF point, const ZelMouseGeometry &geometry);
/* Whether the point lies in the rectangle, its left and bottom edges in, its right and top out. */
bool isInRect(QPointF point, const QRectF &rect);

}  // namespace ZelMouseConversion

#endif
