/* The window manager's hints that the toolkit does not write: the maximise button changed on the
 * live native window, and the aspect ratio in the size hints. The toolkit writes the size hints
 * whole (without an aspect ratio) whenever a window's size limits or geometry change, so a filter
 * of the toolkit's X events adds the ratio back after each such write. */
#include "library/shell/window_hints.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace {

/* Below, apart from Qt's names, which Xlib's macros break. */
void writeAspectRatio(unsigned long window, QSize ratio, QSize base);

struct AspectRatio
{
	QPointer<QWidget> window;
	QSize ratio, base;
};

class AspectRatioKeeper : public QAbstractNativeEventFilter
{
public:
	static AspectRatioKeeper &instance()
	{
		static auto *keeper = [] {
			auto *made = new AspectRatioKeeper;  // lives as long as the application
			qApp->installNativeEventFilter(made);
			return made;
		}();
		return *keeper;
	}

	void set(QWidget *window, QSize ratio, QSize base)
	{
		std::erase_if(windows_, [window](const AspectRatio &kept) { return !kept.window || kept.window == window; });
		if (!ratio.isEmpty())
			windows_.push_back({window, ratio, base});
		if (window->internalWinId())
			writeAspectRatio(window->internalWinId(), ratio, base);
	}

	bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
	{
		if (type != "xcb_generic_event_t")
			return false;
		auto *event = static_cast<const xcb_generic_event_t *>(message);
		if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
			return false;
		auto *change = static_cast<const xcb_property_notify_event_t *>(message);
		if (change->atom != XCB_ATOM_WM_NORMAL_HINTS || change->state != XCB_PROPERTY_NEW_VALUE)
			return false;
		for (const AspectRatio &kept : windows_)
			if (kept.window && kept.window->internalWinId() == change->window)
				writeAspectRatio(change->window, kept.ratio, kept.base);
		return false;
	}

private:
	std::vector<AspectRatio> windows_;
};

}  // namespace

void ZelShell::setMaximizeButton(QWidget *window, bool isShown)
{
	// Setting the widget's flags would make its native window anew (and hide it).
	Qt::WindowFlags flags = window->windowFlags();
	flags.setFlag(Qt::WindowMaximizeButtonHint, isShown);
	window->overrideWindowFlags(flags);
	if (QWindow *native = window->windowHandle())
		native->setFlags(flags);
}

void ZelShell::setAspectRatioHint(QWidget *window, QSize ratio, QMargins aroundContent)
{
	AspectRatioKeeper::instance().set(window, ratio,
									  QSize(aroundContent.left() + aroundContent.right(), aroundContent.top() + aroundContent.bottom()));
}

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

/* The toolkit's own connection, so that the hints follow what the toolkit has sent. */
Display *toolkitDisplay()
{
	auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
	return x11 ? x11->display() : nullptr;
}

/* Adds the ratio and the base size it applies above to the window's size hints, or takes them out
 * for an empty ratio; writes only a change, so its own write ends the round. */
void writeAspectRatio(unsigned long window, QSize ratio, QSize base)
{
	Display *display = toolkitDisplay();
	XSizeHints *hints = XAllocSizeHints();
	if (!display || !hints)
	{
		XFree(hints);
		return;
	}
	long supplied = 0;
	if (!XGetWMNormalHints(display, window, hints, &supplied))
		hints->flags = 0;
	XSizeHints wanted = *hints;
	if (ratio.isEmpty())
		wanted.flags &= ~(PAspect | PBaseSize);
	else
	{
		wanted.flags |= PAspect | PBaseSize;
		wanted.min_aspect.x = wanted.max_aspect.x = ratio.width();
		wanted.min_aspect.y = wanted.max_aspect.y = ratio.height();
		wanted.base_width = base.width();
		wanted.base_height = base.height();
	}
	const auto same = [](const XSizeHints &a, const XSizeHints &b) {
		const long aspectAndBase = PAspect | PBaseSize;
		if ((a.flags & aspectAndBase) != (b.flags & aspectAndBase))
			return false;
		return !(a.flags & PAspect) || (a.min_aspect.x == b.min_aspect.x && a.min_aspect.y == b.min_aspect.y &&
										a.max_aspect.x == b.max_aspect.x && a.max_aspect.y == b.max_aspect.y &&
										a.base_width == b.base_width && a.base_height == b.base_height);
	};
	if (!same(wanted, *hints))
	{
		XSetWMNormalHints(display, window, &wanted);
		XFlush(display);
	}
	XFree(hints);
}

}  // namespace
