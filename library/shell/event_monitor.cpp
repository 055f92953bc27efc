/* The local event monitors on one application-wide event filter. Qt delivers a mouse event to the
 * native window first and then to its widgets; only the window's delivery is looked at, so each
 * event is seen once. Click counts and movement deltas, which X11 events do not carry, are kept
 * here across all windows, as the system would count them. */
#include "library/shell/event_monitor.h"

#include "library/shell/graphics_window.h"
#include "library/shell/mouse_geometry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <map>
#include <memory>
#include <vector>

namespace {

using Handler = std::function<void(const ZelMouseEvent &)>;

struct Monitor
{
	// The event types the handler is called for, as bits: a mask of 0x20 (bit 5) takes only plain
	// moves.
	uint64_t mask;
	// Shared so that a dispatch under way can hold the handler after remove() has erased its
	// entry.
	std::shared_ptr<const Handler> handler;
};

/* The top-level widget whose native window holds `window`. */
const QWidget *topLevelWidgetOf(const QWindow *window)
{
	// Monitors report top-level widgets, but the event may have gone to a native window nested
	// inside one, so climb to the outermost window first.
	while (window && window->parent())
		window = window->parent();
	for (const QWidget *widget : QApplication::topLevelWidgets())
		if (widget->windowHandle() == window)
			return widget;
	return nullptr;
}

// Gives 0, which is no event type, for whatever the monitors do not report; eventFilter() stops
// there.
int typeOf(const QEvent *event)
{
	switch (event->type())
	{
	case QEvent::MouseButtonPress:
	case QEvent::MouseButtonRelease:
	{
		const bool isPress = event->type() == QEvent::MouseButtonPress;
		switch (static_cast<const QMouseEvent *>(event)->button())
		{
		case Qt::LeftButton: return isPress ? ZelMouseEvent_LeftMouseDown : ZelMouseEvent_LeftMouseUp;
		case Qt::RightButton: return isPress ? ZelMouseEvent_RightMouseDown : ZelMouseEvent_RightMouseUp;
		default: return isPress ? ZelMouseEvent_OtherMouseDown : ZelMouseEvent_OtherMouseUp;
		}
	}
	case QEvent::MouseMove:
	{
		// A move has no button of its own, so the held ones decide. Left wins over right and right
		// over the others: a move with left and right down is a left drag.
		const Qt::MouseButtons buttons = static_cast<const QMouseEvent *>(event)->buttons();
		if (buttons & Qt::LeftButton)
			return ZelMouseEvent_LeftMouseDragged;
		if (buttons & Qt::RightButton)
			return ZelMouseEvent_RightMouseDragged;
		return buttons ? ZelMouseEvent_OtherMouseDragged : ZelMouseEvent_MouseMoved;
	}
	case QEvent::Wheel: return ZelMouseEvent_ScrollWheel;
	default: return 0;  // a double click comes as a press first; it is counted there
	}
}

// Holds the registered monitors and the pointer history that translate() needs from one event to
// the next. It has no lock: registration and dispatch both belong on the GUI thread.
class Monitors : public QObject
{
public:
	static Monitors &instance()
	{
		// Made on first use, which needs an existing QApplication. The filter then stays installed
		// even with no monitors left, so the pointer history goes on being kept.
		static Monitors *monitors = [] {
			auto *m = new Monitors;
			qApp->installEventFilter(m);
			return m;
		}();
		return *monitors;
	}

	ZelEventMonitor add(uint64_t mask, Handler handler)
	{
		// Ids start at 1 and are not reused, so 0 names no monitor and removing an old id cannot
		// hit a newer one.
		const ZelEventMonitor id = ++lastId_;
		monitors_[id] = {mask, std::make_shared<const Handler>(std::move(handler))};
		return id;
	}
	void remove(ZelEventMonitor id) { monitors_.erase(id); }

	bool eventFilter(QObject *watched, QEvent *event) override
	{
		// The window check also makes the cast to QWindow below valid, and a type other than 0 the
		// cast to QSinglePointEvent.
		const int type = watched->isWindowType() ? typeOf(event) : 0;
		if (!type)
			return false;
		// Translated before any mask is looked at, so that movement and click counts also advance
		// on events no monitor wants.
		ZelMouseEvent mouse = translate(type, static_cast<QWindow *>(watched), static_cast<QSinglePointEvent *>(event));
		// Handlers may start or stop listening.
		std::vector<std::shared_ptr<const Handler>> handlers;
		// Handlers are collected first because a change to the map during the calls could
		// invalidate the iteration. One added by a handler starts with the next event; one removed
		// still gets this event. They run in the order they were added.
		for (const auto &[id, monitor] : monitors_)
			if (monitor.mask & (uint64_t(1) << type))
				handlers.push_back(monitor.handler);
		for (const auto &handler : handlers)
			(*handler)(mouse);
		return false;
	}

private:
	ZelMouseEvent translate(int type, const QWindow *window, const QSinglePointEvent *event)
	{
		ZelMouseEvent mouse;
		mouse.type = type;
		mouse.window = topLevelWidgetOf(window);
		mouse.graphicsWindow = dynamic_cast<ZelGraphicsWindow *>(const_cast<QWidget *>(mouse.window));
		const QPointF x11 = event->globalPosition();
		mouse.screenLocation = ZelMouseGeometryOf::globalPoint(x11);
		mouse.locationInWindow = mouse.window
									 ? ZelMouseConversion::fromScreen(mouse.screenLocation,
																	  {ZelMouseGeometryOf::globalRect(mouse.window->geometry())})
									 : mouse.screenLocation;
		mouse.modifierFlags = ZelEventMonitor_flagsOf(event->modifiers());
		if (type == ZelMouseEvent_ScrollWheel)
		{
			// Qt counts 120 to a wheel notch, so an angle of (0, -240) gives a deltaY of -2.
			// Returning here leaves the last position and the click state untouched by scrolling.
			const QPoint notches = static_cast<const QWheelEvent *>(event)->angleDelta();
			mouse.deltaX = -notches.x() / 120.0;
			mouse.deltaY = notches.y() / 120.0;
			return mouse;
		}
		// The first event has nothing to be measured from and keeps deltas of 0. After that, going
		// from (100, 100) to (110, 95) gives 10 and -5.
		if (hasLastPosition_)
		{
			mouse.deltaX = x11.x() - lastPosition_.x();
			mouse.deltaY = x11.y() - lastPosition_.y();
		}
		lastPosition_ = x11;
		hasLastPosition_ = true;
		const auto *pointer = static_cast<const QMouseEvent *>(event);
		if (event->type() == QEvent::MouseButtonPress)
		{
			const int distance = QGuiApplication::styleHints()->startDragDistance();
			// The clock is checked for validity before it is read, as it has not run before the
			// first press. Distance is horizontal plus vertical travel: 3 across and 4 down counts
			// as 7, which continues the row if the drag distance is 10.
			const bool continues = clickButton_ == pointer->button() && clickClock_.isValid() &&
								   clickClock_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
								   (x11 - clickPosition_).manhattanLength() < distance;
			clickCount_ = continues ? clickCount_ + 1 : 1;
			// Each press becomes the reference for the next, so a long row of clicks may last
			// longer than one interval and drift further than one drag distance in total.
			clickButton_ = pointer->button();
			clickPosition_ = x11;
			clickClock_.start();
		}
		// A release carries the count of its press. If another button was pressed in between, that
		// count is gone and the release reports 1.
		if (event->type() != QEvent::MouseMove)
			mouse.clickCount = pointer->button() == clickButton_ ? clickCount_ : 1;
		return mouse;
	}

	std::map<ZelEventMonitor, Monitor> monitors_;
	ZelEventMonitor lastId_ = 0;
	QPointF lastPosition_;
	bool hasLastPosition_ = false;
	Qt::MouseButton clickButton_ = Qt::NoButton;
	QPointF clickPosition_;
	QElapsedTimer clickClock_;
	long clickCount_ = 0;
};

}  // namespace

ZelEventMonitor ZelEventMonitor_add(uint64_t mask, std::function<void(const ZelMouseEvent &)> handler)
{
	return Monitors::instance().add(mask, std::move(handler));
}

void ZelEventMonitor_remove(ZelEventMonitor monitor)
{
	Monitors::instance().remove(monitor);
}

// Flags add up: Shift with Ctrl gives 0x60000. Modifiers not in the table, such as the keypad's,
// are dropped.
uint64_t ZelEventMonitor_flagsOf(unsigned int qtModifiers)
{
	static const struct
	{
		Qt::KeyboardModifier qt;
		uint64_t flag;
	} flags[] = {{Qt::ShiftModifier, 0x20000}, {Qt::ControlModifier, 0x40000}, {Qt::AltModifier, 0x80000}, {Qt::MetaModifier, 0x100000}};
	uint64_t result = 0;
	for (const auto &f : flags)
		if (qtModifiers & f.qt)
			result |= f.flag;
	return result;
}

double ZelEventMonitor_doubleClickInterval()
{
	// Qt gives milliseconds: 400 becomes 0.4.
	return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}
