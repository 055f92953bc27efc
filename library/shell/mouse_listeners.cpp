/* The mouse listeners: each start call installs local event monitors (on the main thread, where Qt
 * runs) whose handlers fire a node's trigger with a scroll amount, a position or a delta, relative
 * to one graphics window or to the whole application. Click triggers wait one double-click
 * interval on the record's click queue, so that only the last click of a row fires. */
#include "library/shell/mouse.h"

#include "library/shell/event_monitor.h"
#include "library/shell/graphics_window.h"
#include "library/shell/mouse_geometry.h"
#include "library/shell/shell.h"
#include "platform/heap/ZelHeap.h"

#include <QApplication>
#include <QScreen>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>

// Turns mouse events into trigger calls, filtered by modifier keys, window and position. Each
// start function wraps its trigger or callback as a Fire, binds it into a handler and passes that
// to listen, which stores the monitors in this record; scrolls, positions and deltas then fire
// straight from the handler, while clicks pass through clickQueue. The record has one set of
// slots, so starting again without ZelMouse_stopListening would overwrite them and leave the
// earlier monitors with nothing to remove them by.
struct _ZelMouse
{
	ZelEventMonitor monitor;
	ZelEventMonitor secondaryMonitor;
	// Set for click listeners alone; ZelMouse_stopListening takes null to mean there are no clicks
	// to wait for.
	ZelQueue clickQueue;
	ZelGroup clickGroup;
	// The click count of the latest matching mouse-up. The main thread writes it and the click
	// queue reads and clears it, hence the atomic_ref at each use.
	int32_t pendingClickCount;
};

namespace {

using Fire = std::function<void(ZelPoint2d)>;

// The trigger must not be NULL here; fireMouseClickIfNeeded drops NULL triggers before it wraps
// them.
Fire fireOf(ZelMouse_Trigger trigger)
{
	return [trigger](ZelPoint2d point) { trigger(point); };
}

Fire fireOf(ZelMouse_Callback callback)
{
	return [callback](ZelPoint2d point) { callback.function(callback.context, point); };
}

ZelGraphicsWindow *windowOf(ZelWindowReference window)
{
	return static_cast<ZelGraphicsWindow *>(window);
}

/* The masks of the button listeners, by kind and by button (left, middle, right, any). */
enum Kind
{
	Drags,
	Presses,
	ReleasesAndClicks,
};
// The last column is the union of the other three, as in 0x2 | 0x2000000 | 0x8 = 0x200000A. The
// columns are indexed by the ZelMouseButton value, so their order must follow that enumeration.
constexpr uint64_t buttonMasks[3][4] = {
	{0x40, 0x8000000, 0x80, 0x80000C0},
	{0x2, 0x2000000, 0x8, 0x200000A},
	{0x4, 0x4000000, 0x10, 0x4000014},
};
// Holds every bit of the any-button drag mask, 0x80000C0, plus 0x20, so move and delta listeners
// keep firing while a button is held.
constexpr uint64_t movesMask = 0x80000E0;
constexpr uint64_t scrollsMask = 0x400000;

/* What the position routine needs of the windows, read on the main thread when the event came. */
struct Surroundings
{
	ZelMouseGeometry geometry;  // the listener's window's
	bool isResizing = false;
	bool isOverView = false;  // without a window: the topmost window at the point is a graphics window's view
	double mainScreenHeight = 0;
};

// Must run on the main thread. With a window, the geometry and the resize state suffice and the
// remaining fields keep their defaults; without one, the geometry stays empty.
Surroundings surroundingsOf(const ZelGraphicsWindow *window, QPointF screenPoint)
{
	Surroundings s;
	s.isResizing = ZelMouse_isResizing();
	if (window)
	{
		s.geometry = ZelMouseGeometryOf::window(window);
		return s;
	}
	// Qt looks windows up by X11 coordinates, so the global point is turned back first.
	const QPoint x11 = ZelMouseGeometryOf::x11Point(screenPoint).toPoint();
	if (auto *top = dynamic_cast<const ZelGraphicsWindow *>(QApplication::topLevelAt(x11)))
	{
		const ZelMouseGeometry g = ZelMouseGeometryOf::window(top);
		// contentFrame is relative to its window, so it is moved by the window's global origin
		// before it is compared with a screen point.
		s.isOverView = ZelMouseConversion::isInRect(screenPoint, g.contentFrame.translated(g.frame.topLeft()));
	}
	if (const QScreen *screen = ZelMouseGeometryOf::mainScreen())
		s.mainScreenHeight = screen->geometry().height();
	return s;
}

bool matches(const ZelMouseEvent &event, ZelModifierKey modifierKey)
{
	return ZelModifierKey_doMacEventFlagsMatch(event.modifierFlags, modifierKey);
}

void fireScrollDeltaIfNeeded(const ZelMouseEvent &event, const ZelGraphicsWindow *window, ZelModifierKey modifierKey,
							 const Fire &callback)
{
	if (!matches(event, modifierKey))
		return;
	// Only the horizontal direction is reversed: deltas of (3, -2) give an amount of (-3, -2). An
	// event is dropped as empty when both parts are below the threshold; one part above it is
	// enough to fire.
	const ZelPoint2d amount = {float(-event.deltaX), float(event.deltaY)};
	if (std::fabs(amount.x) < 1e-5f && std::fabs(amount.y) < 1e-5f)
		return;
	if (window && event.graphicsWindow != window)
		return;
	callback(amount);
}

void fireMousePositionIfNeeded(const ZelMouseEvent &event, const ZelGraphicsWindow *window, ZelModifierKey modifierKey,
							   bool fireRegardlessOfPosition, const Fire &callback, QPointF mouseLocation,
							   const Surroundings &s)
{
	if (!matches(event, modifierKey))
		return;
	bool inside = false;
	ZelPoint2d position;
	if (window)
	{
		// In full screen the global location is converted. Otherwise an event of this window
		// brings window coordinates, and an event of another window is dropped. An event without a
		// window is taken to carry a screen point and counts only while this window is active. The
		// two early returns hold even when fireRegardlessOfPosition is set.
		const ZelMouseGeometry &g = s.geometry;
		if (g.isFullScreen)
			position = ZelMouseConversion::fullScreen(mouseLocation, g, &inside);
		else if (event.graphicsWindow == window)
			position = ZelMouseConversion::window(event.locationInWindow, g, &inside);
		else if (event.window)
			return;
		else if (!g.isKey)
			return;
		else
			position = ZelMouseConversion::window(ZelMouseConversion::fromScreen(event.locationInWindow, g), g, &inside);
		inside = inside && !s.isResizing;
	}
	else
	{
		// Flips y to count from the top: on a main screen 1080 high, a global y of 1000 becomes
		// 80.
		const QPointF p = event.screenLocation;
		inside = s.isOverView;
		position = {float(p.x()), float(s.mainScreenHeight - p.y())};
	}
	if (inside || fireRegardlessOfPosition)
		callback(position);
}

// For handlers on the main thread: the surroundings are read and used at once. Clicks call
// fireMousePositionIfNeeded themselves, with surroundings saved earlier.
void firePositionNow(const ZelMouseEvent &event, const ZelGraphicsWindow *window, ZelModifierKey modifierKey,
					 bool fireRegardlessOfPosition, const Fire &callback)
{
	fireMousePositionIfNeeded(event, window, modifierKey, fireRegardlessOfPosition, callback, event.screenLocation,
							  surroundingsOf(window, event.screenLocation));
}

// The callback runs on the thread that called the start function, before that call returns. Other
// modifier keys get no initial event, as the status is asked for with any key and would not check
// them.
void fireInitialEvent(const Fire &callback, ZelWindowReference window, ZelModifierKey modifierKey)
{
	if (!window || (modifierKey != ZelModifierKey_Any && modifierKey != ZelModifierKey_None))
		return;
	// Holding a use makes the status valid: if this is the first one, it seeds the position from
	// the cursor.
	ZelMouseStatus_use();
	ZelPoint2d position;
	// Starting from false, a pointer outside the window still yields its position, which suits
	// move listeners, as they fire regardless of position.
	ZelBoolean isPressed = false;
	if (ZelMouse_getStatus(&position, &isPressed, ZelMouseButton_Any, window, ZelModifierKey_Any, false))
		callback(position);
	ZelMouseStatus_disuse();
}

void fireMouseClickIfNeeded(ZelMouse mouse, const ZelMouseEvent &event, const ZelGraphicsWindow *window,
							ZelModifierKey modifierKey, ZelMouse_Trigger single, ZelMouse_Trigger twice,
							ZelMouse_Trigger thrice)
{
	if (!matches(event, modifierKey))
		return;
	const long n = event.clickCount;
	const QPointF mouseLocation = event.screenLocation;
	const ZelDispatchTime deadline =
		ZelDispatch_time(ZelDispatchTime_Now, int64_t(ZelEventMonitor_doubleClickInterval() * ZelDispatch_NsecPerSec));
	std::atomic_ref<int32_t> pending(mouse->pendingClickCount);
	// On a double click the first mouse-up stores 1 and the second stores 2. When the first one's
	// delay ends it finds 2 instead of 1 and does nothing; the second finds its own 2 and fires.
	pending = int32_t(n);  // a later mouse-up replaces this one
	const ZelMouse_Trigger trigger = n == 1 ? single : n == 2 ? twice : n >= 3 ? thrice : nullptr;
	// The count is stored before this return, so a double click cancels the pending single click
	// even when there is no double-click trigger.
	if (!trigger)
		return;
	// Read now because the delayed block runs on the click queue, away from the main thread. There
	// the window pointer is just compared, not followed.
	const Surroundings s = surroundingsOf(window, mouseLocation);
	// Entered before the block is queued, so ZelMouse_stopListening can't miss it; the block
	// leaves the group whether or not it fires.
	ZelGroup_enter(mouse->clickGroup);
	ZelQueue_after(deadline, mouse->clickQueue, [=] {
		std::atomic_ref<int32_t> stillPending(mouse->pendingClickCount);
		if (stillPending == n)
		{
			fireMousePositionIfNeeded(event, window, modifierKey, false, fireOf(trigger), mouseLocation, s);
			stillPending = 0;
		}
		ZelGroup_leave(mouse->clickGroup);
	});
}

using Handler = std::function<void(const ZelMouseEvent &, ZelModifierKey)>;

/* Installs the record's monitor, and for the right button the second one that takes a
 * control-click for a right click. */
void listen(ZelMouse mouse, uint64_t mask, uint64_t secondaryMask, ZelModifierKey modifierKey, const Handler &handler)
{
	if (!ZelApp_hasApplication())
		return;
	ZelApp_executeOnMainThread([&] {
		// The handler is copied into each monitor, since the monitors outlive this call.
		mouse->monitor = ZelEventMonitor_add(mask, [=](const ZelMouseEvent &event) { handler(event, modifierKey); });
		if (secondaryMask)
			mouse->secondaryMonitor = ZelEventMonitor_add(
				secondaryMask, [=](const ZelMouseEvent &event) { handler(event, ZelModifierKey_Control); });
	});
}

void listenForButton(ZelMouse mouse, Kind kind, ZelMouseButton button, ZelModifierKey modifierKey, const Handler &handler)
{
	// Button values beyond the last column are treated as any button, which keeps the index inside
	// the table.
	const unsigned column = button <= ZelMouseButton_Any ? button : unsigned(ZelMouseButton_Any);
	// For the right button, the second monitor hears the left button's events and requires the
	// control key in place of the listener's own modifier key.
	listen(mouse, buttonMasks[kind][column], button == ZelMouseButton_Right ? buttonMasks[kind][ZelMouseButton_Left] : 0,
		   modifierKey, handler);
}

void listenForPositions(ZelMouse mouse, Kind kind, const Fire &callback, ZelMouseButton button, ZelWindowReference window,
						ZelModifierKey modifierKey, bool fireRegardlessOfPosition)
{
	// The window is captured as a plain pointer and its geometry is read at each event, so it must
	// live until the listening stops.
	listenForButton(mouse, kind, button, modifierKey, [=](const ZelMouseEvent &event, ZelModifierKey key) {
		firePositionNow(event, windowOf(window), key, fireRegardlessOfPosition, callback);
	});
}

void listenForScrolls(ZelMouse mouse, const Fire &callback, ZelWindowReference window, ZelModifierKey modifierKey)
{
	listen(mouse, scrollsMask, 0, modifierKey, [=](const ZelMouseEvent &event, ZelModifierKey key) {
		fireScrollDeltaIfNeeded(event, windowOf(window), key, callback);
	});
}

void listenForMoves(ZelMouse mouse, const Fire &callback, ZelWindowReference window, ZelModifierKey modifierKey)
{
	listen(mouse, movesMask, 0, modifierKey, [=](const ZelMouseEvent &event, ZelModifierKey key) {
		firePositionNow(event, windowOf(window), key, true, callback);
	});
	// Without an application, the initial event would be computed from an empty geometry, so it is
	// skipped.
	if (ZelApp_hasApplication())
		fireInitialEvent(callback, window, modifierKey);
}

void fireDeltaIfNeeded(const ZelMouseEvent &event, const ZelGraphicsWindow *window, ZelModifierKey modifierKey,
					   const Fire &callback)
{
	if (!matches(event, modifierKey))
		return;
	// Movements below the threshold on both axes are dropped. Without a window the delta is passed
	// on in points, its y direction unchanged; with one it becomes scene units with y turned
	// upward.
	const QPointF d(event.deltaX, event.deltaY);
	if (std::fabs(d.x()) < 1e-4 && std::fabs(d.y()) < 1e-4)
		return;
	if (!window)
	{
		callback({float(d.x()), float(d.y())});
		return;
	}
	const ZelMouseGeometry g = ZelMouseGeometryOf::window(window);
	if (g.isFullScreen)
	{
		bool inside = false;
		// Called for its inside answer alone; the converted position is discarded.
		ZelMouseConversion::fullScreen(event.screenLocation, g, &inside);
		if (inside)
			callback(ZelMouseConversion::delta(d, g));
	}
	else if (event.graphicsWindow == window || (!event.window && g.isKey))
		callback(ZelMouseConversion::delta(d, g));
}

}  // namespace

extern "C" {

ZelMouse ZelMouse_make(void)
{
	ZelApp_init();
	// The zeros carry meaning: ZelMouse_stopListening reads them as no second monitor and no click
	// queue.
	auto *mouse = static_cast<ZelMouse>(calloc(1, sizeof(_ZelMouse)));
	ZelRegister(mouse, free);
	return mouse;
}

void ZelMouse_startListeningForScrolls(ZelMouse mouse, ZelMouse_Trigger trigger, ZelWindowReference window,
									   ZelModifierKey modifierKey)
{
	listenForScrolls(mouse, fireOf(trigger), window, modifierKey);
}

void ZelMouse_startListeningForScrollsWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelWindowReference window,
												   ZelModifierKey modifierKey)
{
	listenForScrolls(mouse, fireOf(callback), window, modifierKey);
}

void ZelMouse_startListeningForMoves(ZelMouse mouse, ZelMouse_Trigger trigger, ZelWindowReference window,
									 ZelModifierKey modifierKey)
{
	listenForMoves(mouse, fireOf(trigger), window, modifierKey);
}

void ZelMouse_startListeningForMovesWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelWindowReference window,
												 ZelModifierKey modifierKey)
{
	listenForMoves(mouse, fireOf(callback), window, modifierKey);
}

void ZelMouse_startListeningForDeltas(ZelMouse mouse, ZelMouse_Trigger trigger, ZelWindowReference window,
									  ZelModifierKey modifierKey)
{
	listen(mouse, movesMask, 0, modifierKey, [=](const ZelMouseEvent &event, ZelModifierKey key) {
		fireDeltaIfNeeded(event, windowOf(window), key, fireOf(trigger));
	});
}

void ZelMouse_startListeningForDrags(ZelMouse mouse, ZelMouse_Trigger trigger, ZelMouseButton button,
									 ZelWindowReference window, ZelModifierKey modifierKey)
{
	// Fires wherever the pointer goes, so a drag can be followed beyond the window's edge; the
	// callback form leaves that choice to its caller.
	listenForPositions(mouse, Drags, fireOf(trigger), button, window, modifierKey, true);
}

void ZelMouse_startListeningForDragsWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelMouseButton button,
												 ZelWindowReference window, ZelModifierKey modifierKey,
												 bool fireRegardlessOfPosition)
{
	listenForPositions(mouse, Drags, fireOf(callback), button, window, modifierKey, fireRegardlessOfPosition);
}

void ZelMouse_startListeningForPresses(ZelMouse mouse, ZelMouse_Trigger trigger, ZelMouseButton button,
									   ZelWindowReference window, ZelModifierKey modifierKey)
{
	// A press must lie inside the view to fire.
	listenForPositions(mouse, Presses, fireOf(trigger), button, window, modifierKey, false);
}

void ZelMouse_startListeningForPressesWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelMouseButton button,
												   ZelWindowReference window, ZelModifierKey modifierKey)
{
	listenForPositions(mouse, Presses, fireOf(callback), button, window, modifierKey, false);
}

void ZelMouse_startListeningForReleases(ZelMouse mouse, ZelMouse_Trigger trigger, ZelMouseButton button,
										ZelWindowReference window, ZelModifierKey modifierKey, bool fireRegardlessOfPosition)
{
	// Uses the same events as clicks, but fires at once, without the double-click delay.
	listenForPositions(mouse, ReleasesAndClicks, fireOf(trigger), button, window, modifierKey, fireRegardlessOfPosition);
}

void ZelMouse_startListeningForReleasesWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelMouseButton button,
													ZelWindowReference window, ZelModifierKey modifierKey,
													bool fireRegardlessOfPosition)
{
	listenForPositions(mouse, ReleasesAndClicks, fireOf(callback), button, window, modifierKey, fireRegardlessOfPosition);
}

void ZelMouse_startListeningForClicks(ZelMouse mouse, ZelMouse_Trigger singleClicked, ZelMouse_Trigger doubleClicked,
									  ZelMouse_Trigger tripleClicked, ZelMouseButton button, ZelWindowReference window,
									  ZelModifierKey modifierKey)
{
	// The queue and group must exist before the monitor does, as its first event may use them.
	// Being serial, the queue decides one click at a time.
	mouse->clickQueue = ZelQueue_createSerial("zel.mouse.click");
	mouse->clickGroup = ZelGroup_create();
	listenForButton(mouse, ReleasesAndClicks, button, modifierKey, [=](const ZelMouseEvent &event, ZelModifierKey key) {
		fireMouseClickIfNeeded(mouse, event, windowOf(window), key, singleClicked, doubleClicked, tripleClicked);
	});
}

void ZelMouse_stopListening(ZelMouse mouse)
{
	if (ZelApp_hasApplication())
		ZelApp_executeOnMainThread([mouse] {
			// The monitors go first: once they are removed no handler can enter the click group,
			// so the wait below comes to an end.
			ZelEventMonitor_remove(mouse->monitor);
			mouse->monitor = 0;
			if (mouse->secondaryMonitor)
				ZelEventMonitor_remove(mouse->secondaryMonitor);
			mouse->secondaryMonitor = 0;
		});
	if (!mouse->clickQueue)
		return;
	// Pending blocks use the record, the queue and the group, so nothing is released until the
	// last one has left.
	ZelGroup_wait(mouse->clickGroup, ZelDispatchTime_Forever);
	ZelQueue_release(mouse->clickQueue);
	ZelGroup_release(mouse->clickGroup);
	// Cleared so that a second stop returns early and the record can be started again.
	mouse->clickQueue = nullptr;
	mouse->clickGroup = nullptr;
}

}
