/* The mouse library's base: conversions to scene coordinates, the shared mouse status and the main
 * screen's size. Qt is read on the main thread only: the conversions take their window's geometry
 * there in one hop and do the arithmetic on the calling thread. */
#include "library/shell/mouse.h"

#include "library/shell/event_monitor.h"
#include "library/shell/graphics_window.h"
#include "library/shell/mouse_geometry.h"
#include "library/shell/shell.h"
#include "type/type.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>

#include <atomic>
#include <cmath>
#include <mutex>

// Carries a pointer position from X11 coordinates to global points, then to window or view
// coordinates, and last to scene coordinates, where the viewport spans -1 to 1 across. The
// exported conversions first take a ZelMouseGeometry snapshot and hand it to ZelMouseConversion,
// which touches no window. Beside them stands one process-wide Status, fed by an event monitor
// from the first ZelMouseStatus_use to the last ZelMouseStatus_disuse. ZelMouse_getStatus joins it
// with a fresh snapshot, so a caller must hold a use while reading or it gets the values last
// recorded.
ZEL_MODULE_DETAILS(ZelMouse,
	"{ \"title\" : \"ZelMouse\", \"dependencies\" : [ \"ZelApp\", \"ZelBoolean\", \"ZelGraphicsView\", "
	"\"ZelGraphicsWindow\", \"ZelModifierKey\", \"ZelMouseButton\", \"ZelPoint2d\", \"ZelWindow\", "
	"\"ZelWindowReference\", \"AppKit.framework\" ] }")

QRectF ZelGraphicsView::viewportInPoints() const
{
	// Both reads of the mirror happen under one lock, so the viewport and the divisor belong to
	// the same scale. At scale 2, a viewport 1600 backing pixels wide becomes 800 points; a scale
	// of zero or less counts as 1.
	std::lock_guard guard(mirrorLock_);
	const QRect backing = ZelGraphicsView_viewportFor(mirror_.backing, mirror_.scale, mirror_.window);
	const double scale = mirror_.scale > 0 ? mirror_.scale : 1;
	return QRectF(backing.x() / scale, backing.y() / scale, backing.width() / scale, backing.height() / scale);
}

namespace {

QPointF pointOf(ZelMousePoint point)
{
	return QPointF(point.x, point.y);
}

QRectF primaryScreenRect()
{
	const QScreen *primary = QGuiApplication::primaryScreen();
	return primary ? QRectF(primary->geometry()) : QRectF();
}

ZelGraphicsWindow *windowOf(ZelWindowReference window)
{
	return static_cast<ZelGraphicsWindow *>(window);
}

}  // namespace

namespace ZelMouseGeometryOf {

// With a 1920 by 1080 primary screen at the origin, X11's (100, 80) becomes (100, 1000). x11Point
// is the exact inverse, so the two must change together.
QPointF globalPoint(QPointF x11)
{
	const QRectF primary = primaryScreenRect();
	return QPointF(x11.x() - primary.x(), primary.y() + primary.height() - x11.y());
}

QRectF globalRect(QRectF x11)
{
	// The flip turns the rectangle's lower edge into its origin: on a screen 1080 high, a top of
	// 100 and a height of 300 give a global y of 680.
	const QPointF bottomLeft = globalPoint(QPointF(x11.x(), x11.y() + x11.height()));
	return QRectF(bottomLeft, x11.size());
}

QPointF x11Point(QPointF global)
{
	const QRectF primary = primaryScreenRect();
	return QPointF(global.x() + primary.x(), primary.y() + primary.height() - global.y());
}

QScreen *mainScreen()
{
	const QWidget *active = QApplication::activeWindow();
	return active && active->screen() ? active->screen() : QGuiApplication::primaryScreen();
}

ZelMouseGeometry window(const ZelGraphicsWindow *window)
{
	ZelMouseGeometry geometry;
	if (!window)
		return geometry;
	geometry.frame = globalRect(window->geometry());
	geometry.decorated = globalRect(window->frameGeometry());
	if (const QScreen *screen = window->screen())
		geometry.screen = globalRect(screen->geometry());
	if (const QWidget *content = window->centralWidget())
	{
		// Qt measures the content from the window's top, so y is flipped within the window: in a
		// window 600 high, content at y 24 and 500 high starts 76 above the bottom.
		const QRect c = content->geometry();
		geometry.contentFrame = QRectF(c.x(), window->height() - c.y() - c.height(), c.width(), c.height());
	}
	geometry.viewport = window->view()->viewportInPoints();
	geometry.isFullScreen = window->isFullScreen();
	geometry.isKey = window->isActiveWindow();
	return geometry;
}

// A NULL window or a missing application leaves the geometry empty. The hop waits for the main
// thread, which is why the local can be captured by reference; the caller must hold no lock the
// main thread needs.
ZelMouseGeometry windowFromAnyThread(ZelWindowReference window)
{
	ZelMouseGeometry geometry;
	if (window && ZelApp_hasApplication())
		ZelApp_executeOnMainThread([&] { geometry = ZelMouseGeometryOf::window(windowOf(window)); });
	return geometry;
}

}  // namespace ZelMouseGeometryOf

namespace ZelMouseConversion {

bool isInRect(QPointF point, const QRectF &rect)
{
	return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y() &&
		   point.y() < rect.y() + rect.height();
}

// Point 0 of the viewport maps to x -1 and point w - 1 to x 1. The vertical correction makes the
// top point, h - 1, land on h / w: in a 640 by 480 viewport, point 479 gives y 0.75.
ZelPoint2d view(QPointF point, const ZelMouseGeometry &geometry)
{
	QRectF viewport = geometry.viewport;
	// fullScreen passes points relative to the screen's corner, so the viewport is moved by the
	// window's offset on that screen to match.
	if (geometry.isFullScreen)
		viewport.translate(geometry.decorated.x() - geometry.screen.x(), geometry.decorated.y() - geometry.screen.y());
	const double vx = viewport.x(), vy = viewport.y(), w = viewport.width(), h = viewport.height();
	ZelPoint2d scene;
	scene.x = float(2 * (point.x() - vx - (w - 1) / 2) / (w - 1));
	const float y0 = float(2 * (point.y() - vy - (h - 1) / 2) / (w - 1));
	scene.y = float(y0 / ((w / (w - 1)) * ((h - 1) / h)));
	return scene;
}

ZelPoint2d window(QPointF point, const ZelMouseGeometry &geometry, bool *inside)
{
	const QPointF rounded(std::round(point.x()), std::round(point.y() - 1));
	// As y grows upward here, topLeft() of these rectangles is their bottom left corner.
	const QPointF inView = rounded - geometry.contentFrame.topLeft();
	*inside = isInRect(inView, geometry.contentFrame);
	return view(inView, geometry);
}

ZelPoint2d fullScreen(QPointF point, const ZelMouseGeometry &geometry, bool *inside)
{
	const QRectF &s = geometry.screen;
	// Squeezes the far edge back onto the last point: on a screen at the origin and 1920 wide,
	// 1920 becomes 1919, which isInRect still accepts.
	const QPointF q(std::round(s.width() * point.x() / (s.width() + 1)), std::round(s.height() * point.y() / (s.height() + 1)));
	*inside = isInRect(q, s);
	return view(q - s.topLeft(), geometry);
}

// Both axes are divided by the width, since one scene unit is equally long in each. In a view 800
// wide, a movement of (40, 20) becomes (0.1, -0.05).
ZelPoint2d delta(QPointF delta, const ZelMouseGeometry &geometry)
{
	const double w = geometry.contentFrame.width();
	return {float(2 * delta.x() / w), float(-2 * delta.y() / w)};
}

QPointF fromScreen(QPointF point, const ZelMouseGeometry &geometry)
{
	return point - geometry.frame.topLeft();
}

}  // namespace ZelMouseConversion

namespace {

/* The shared mouse status: written by its monitor on the main thread, read anywhere. */
struct Status
{
	std::atomic<int32_t> useCount{0};
	// Guards position, whose two coordinates must be read as a pair; the buttons are single flags
	// and need no more than atomics.
	std::mutex positionLock;
	QPointF position;  // global screen points
	std::atomic<bool> leftButton{false}, middleButton{false}, rightButton{false};
	ZelEventMonitor monitor = 0;  // main thread

	void setPosition(QPointF p)
	{
		std::lock_guard guard(positionLock);
		position = p;
	}
	QPointF getPosition()
	{
		std::lock_guard guard(positionLock);
		return position;
	}
};

Status &status()
{
	static Status *instance = new Status;  // the monitor may still run during the process's exit
	return *instance;
}

// The union of the listeners' masks for moves, any press and any release: 0x80000E0 | 0x200000A |
// 0x4000014.
constexpr uint64_t statusMask = 0xE0000FE;

void noticeStatusEvent(const ZelMouseEvent &event)
{
	Status &s = status();
	s.setPosition(event.screenLocation);
	// During a resize a new press would be ignored, while a button already down stays down;
	// releases clear their flag regardless.
	const bool recordsPresses = !ZelMouse_isResizing();
	switch (event.type)
	{
	case ZelMouseEvent_LeftMouseDown: s.leftButton = s.leftButton || recordsPresses; break;
	case ZelMouseEvent_RightMouseDown: s.rightButton = s.rightButton || recordsPresses; break;
	case ZelMouseEvent_OtherMouseDown: s.middleButton = s.middleButton || recordsPresses; break;
	case ZelMouseEvent_LeftMouseUp: s.leftButton = false; break;
	case ZelMouseEvent_RightMouseUp: s.rightButton = false; break;
	case ZelMouseEvent_OtherMouseUp: s.middleButton = false; break;
	default: break;
	}
}

}  // namespace

extern "C" {

ZelPoint2d ZelMouse_convertWindowToZelCoordinates(ZelMousePoint point, ZelWindowReference window, bool *inside)
{
	return ZelMouseConversion::window(pointOf(point), ZelMouseGeometryOf::windowFromAnyThread(window), inside);
}

ZelPoint2d ZelMouse_convertViewToZelCoordinates(ZelMousePoint point, void *view)
{
	ZelMouseGeometry geometry;
	if (view && ZelApp_hasApplication())
		ZelApp_executeOnMainThread([&] {
			// The view is found by comparing addresses and is not dereferenced through the
			// argument, so a pointer that belongs to no open window just leaves the geometry
			// empty.
			for (QWidget *widget : QApplication::topLevelWidgets())
				if (auto *window = dynamic_cast<ZelGraphicsWindow *>(widget); window && window->view() == view)
					geometry = ZelMouseGeometryOf::window(window);
		});
	return ZelMouseConversion::view(pointOf(point), geometry);
}

ZelPoint2d ZelMouse_convertFullScreenToZelCoordinates(ZelMousePoint point, ZelWindowReference window, bool *inside)
{
	return ZelMouseConversion::fullScreen(pointOf(point), ZelMouseGeometryOf::windowFromAnyThread(window), inside);
}

ZelPoint2d ZelMouse_convertDeltaToZelCoordinates(ZelMousePoint delta, ZelWindowReference window)
{
	return ZelMouseConversion::delta(pointOf(delta), ZelMouseGeometryOf::windowFromAnyThread(window));
}

void ZelMouseStatus_use(void)
{
	if (status().useCount.fetch_add(1) != 0)
		return;
	ZelApp_init();
	if (!ZelApp_hasApplication())
		return;
	ZelApp_executeOnMainThread([] {
		Status &s = status();
		// The state is seeded before the monitor is added, as the monitor reports changes from
		// then on. A button already held at this moment reads as up until its next press.
		s.setPosition(ZelMouseGeometryOf::globalPoint(QCursor::pos()));
		s.leftButton = s.middleButton = s.rightButton = false;
		s.monitor = ZelEventMonitor_add(statusMask, noticeStatusEvent);
	});
}

void ZelMouseStatus_disuse(void)
{
	// The count goes down before the application is asked for, so it stays balanced with
	// ZelMouseStatus_use even without one.
	if (status().useCount.fetch_sub(1) != 1 || !ZelApp_hasApplication())
		return;
	ZelApp_executeOnMainThread([] {
		ZelEventMonitor_remove(status().monitor);
		status().monitor = 0;
	});
}

bool ZelMouse_getStatus(ZelPoint2d *position, ZelBoolean *isPressed, ZelMouseButton button, ZelWindowReference window,
						ZelModifierKey modifierKey, bool onlyIfApplicationActive)
{
	bool isActive = false;
	uint64_t flags = 0;
	double mainDisplayHeight = 0;
	ZelMouseGeometry geometry;
	if (ZelApp_hasApplication())
		ZelApp_executeOnMainThread([&] {
			isActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
			flags = ZelEventMonitor_flagsOf(QGuiApplication::queryKeyboardModifiers());
			mainDisplayHeight = primaryScreenRect().height();
			geometry = ZelMouseGeometryOf::window(windowOf(window));
		});
	// Leaves *position and *isPressed untouched.
	if (onlyIfApplicationActive && !isActive)
		return false;

	Status &s = status();
	const QPointF p = s.getPosition();
	if (window)
	{
		bool inside = false;
		if (geometry.isFullScreen)
			*position = ZelMouseConversion::fullScreen(p, geometry, &inside);
		else
		{
			*position = ZelMouseConversion::window(ZelMouseConversion::fromScreen(p, geometry), geometry, &inside);
			// A window that isn't full screen must also be the active one for the pointer to count
			// as inside.
			inside = inside && geometry.isKey;
		}
		// The position has been written by now and *isPressed stays false, so a button pressed
		// outside isn't reported. The caller must set *isPressed before the first call.
		if (!inside && !*isPressed)
			return true;  // a press that started inside is followed outside
	}
	else
		*position = {float(p.x()), float(mainDisplayHeight - p.y())};

	bool pressed = false;
	switch (button)
	{
	case ZelMouseButton_Left: pressed = s.leftButton; break;
	case ZelMouseButton_Middle: pressed = s.middleButton; break;
	case ZelMouseButton_Right:
		// A control-click counts as a right click and answers before modifierKey is compared, as
		// the control key is already spent on the button.
		if (s.leftButton && ZelModifierKey_doMacEventFlagsMatch(flags, ZelModifierKey_Control))
		{
			*isPressed = true;
			return true;
		}
		pressed = s.rightButton;
		break;
	default: pressed = s.leftButton || s.middleButton || s.rightButton; break;
	}
	*isPressed = pressed && ZelModifierKey_doMacEventFlagsMatch(flags, modifierKey);
	return true;
}

// An answer of true would make noticeStatusEvent skip new presses and the listeners treat
// positions in their window as outside.
bool ZelMouse_isResizing(void)
{
	return false;
}

void ZelMouse_GetScreenDimensions(int64_t *width, int64_t *height)
{
	// A default QSize is -1 by -1, so that is what the caller receives without an application or a
	// screen.
	QSize size;
	ZelApp_init();
	if (ZelApp_hasApplication())
		ZelQueue_sync(ZelQueue_getMain(), [&] {
			if (const QScreen *screen = ZelMouseGeometryOf::mainScreen())
				size = screen->geometry().size();
		});
	*width = size.width();
	*height = size.height();
}

}
