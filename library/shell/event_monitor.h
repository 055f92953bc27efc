/* The application's local event monitors: one event filter on the application, on the GUI thread,
 * turns each mouse event that reaches one of the application's windows into a ZelMouseEvent and
 * hands it to every monitor whose mask holds its type; it passes every event on unchanged. */
#ifndef ZEL_LIBRARY_SHELL_EVENT_MONITOR_H
#define ZEL_LIBRARY_SHELL_EVENT_MONITOR_H

#include <QPointF>

#include <cstdint>
#include <functional>

class QWidget;
class ZelGraphicsWindow;

/* The event types, numbered as the masks count them (bit n of a mask for type n). */
enum ZelMouseEventType
{
	ZelMouseEvent_LeftMouseDown = 1,
	ZelMouseEvent_LeftMouseUp = 2,
	ZelMouseEvent_RightMouseDown = 3,
	ZelMouseEvent_RightMouseUp = 4,
	ZelMouseEvent_MouseMoved = 5,
	ZelMouseEvent_LeftMouseDragged = 6,
	ZelMouseEvent_RightMouseDragged = 7,
	ZelMouseEvent_ScrollWheel = 22,
	ZelMouseEvent_OtherMouseDown = 25,
	ZelMouseEvent_OtherMouseUp = 26,
	ZelMouseEvent_OtherMouseDragged = 27,
};

struct ZelMouseEvent
{
	int type = 0;
	/* The top-level window the event went to (the one that had the press while a button is
	 * down), NULL for none; graphicsWindow is the same when it is a graphics window. */
	const QWidget *window = nullptr;
	ZelGraphicsWindow *graphicsWindow = nullptr;
	/* Window coordinates with a window, global screen points without. */
	QPointF locationInWindow;
	QPointF screenLocation;  // global screen points
	/* Pointer movement since the previous mouse event in points, y growing downward; scroll
	 * amounts in wheel notches, x growing to the right, y away from the user. */
	double deltaX = 0, deltaY = 0;
	/* Presses in a row within the double-click interval and the drag distance; 0 for moves. */
	long clickCount = 0;
	/* In the event-flag bits ZelModifierKey_doMacEventFlagsMatch reads. */
	uint64_t modifierFlags = 0;
};

using ZelEventMonitor = uint64_t;

/* Main thread. A monitor's handler runs on the main thread for every event its mask holds. */
ZelEventMonitor ZelEventMonitor_add(uint64_t mask, std::function<void(const ZelMouseEvent &)> handler);
void ZelEventMonitor_remove(ZelEventMonitor monitor);
/* Qt's keyboard modifiers in event-flag bits: Control is Ctrl, Command the Meta (Super) key. */
uint64_t ZelEventMonitor_flagsOf(unsigned int qtModifiers);
/* The double-click interval in seconds. Main thread. */
double ZelEventMonitor_doubleClickInterval();

#endif
