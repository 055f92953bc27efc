/* Full screen for a graphics window, in one of two modes chosen on entering. Where a window manager
 * honours full-screen requests, the system's own: the manager lays the window over its screen and
 * puts it back after, one programmatic transition at a time, its start and end told by the
 * manager's state changes. Elsewhere (a bare X server) kiosk mode: frameless, covering the screen,
 * the menu bar hidden while the window is main; leaving restores size, position, flags, title and
 * aspect ratio. Every function runs on the GUI thread but the wait for the transition semaphore. */
#include "library/shell/graphics_window.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

extern "C" {

ZelSemaphore ZelGraphicsWindow_fullScreenTransitionSemaphore = nullptr;

__attribute__((constructor)) void ZelGraphicsWindow_init(void)
{
	ZelGraphicsWindow_fullScreenTransitionSemaphore = ZelSemaphore_create(1);
}
}

namespace {

/* A manager answers within milliseconds; one that is gone, stopped or refusing would otherwise
 * hold every later transition of every window. */
constexpr int transitionLimitMs = 5000;

/* Below, apart from Qt's names, which Xlib's macros break. */
bool windowManagerHonoursFullScreen();
QRect rectOnServer(WId window);

/* Changing a top-level window's flags hides it (and renews its native windows): show it again. */
void setFlagsKeepingVisible(QWidget *window, Qt::WindowFlags flags)
{
	const bool wasVisible = window->isVisible();
	window->setWindowFlags(flags);
	if (wasVisible)
	{
		window->show();
		window->activateWindow();
	}
}

}  // namespace

bool ZelGraphicsWindow::isFullScreen() const
{
	return isInMacFullScreenMode_ || isKiosk_;
}

void ZelGraphicsWindow::setFullScreenPresentation(bool isFullScreen)
{
	menuBar()->setHidden(isFullScreen);
	// The content takes or gives up the bar's room now, not at the next layout pass, so that the
	// size recorded at the end of a transition is the new one.
	layout()->activate();
}

void ZelGraphicsWindow::setFullScreen(bool wanted, QScreen *screen)
{
	if (wanted == isFullScreen())
		return;
	programmaticallyResizingWindow_ = true;  // until the transition has finished
	if (wanted)
	{
		contentRectWhenWindowed_ = contentRect();
		flagsWhenWindowed_ = windowFlags();
		isResizableWhenWindowed_ = isResizable_;
		if (screen && screen != this->screen())
		{
			const QRect target = screen->geometry();
			QRect frame = geometry();
			frame.moveCenter(target.center());
			setGeometry(frame);
		}
		if (windowManagerHonoursFullScreen())
		{
			// The manager does not resize a window of fixed size.
			setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
			requestSystemTransition(true);
			return;
		}
		QScreen *on = screen ? screen : this->screen();
		isKiosk_ = true;
		updateViewState();  // so that the frames of the new size are placed for full screen
		setFullScreenPresentation(true);
		setMinimumSize(0, 0);
		setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
		// Without the title-bar hints, which Qt lets override the frameless one.
		setFlagsKeepingVisible(this, Qt::Window | Qt::FramelessWindowHint);
		setGeometry(on ? on->geometry() : QRect());
	}
	else
	{
		if (isInMacFullScreenMode_)
		{
			requestSystemTransition(false);
			return;
		}
		isKiosk_ = false;
		updateViewState();
		setFullScreenPresentation(false);
		setFlagsKeepingVisible(this, flagsWhenWindowed_);
		setWindowTitle(titleBackup_);
		isResizable_ = isResizableWhenWindowed_;
		setContentRect(contentRectWhenWindowed_);
	}
	updateViewState();
	finishFullScreenTransition();
}

/* Waits its turn off the GUI thread, which meanwhile goes on handling events (among them the end of
 * an earlier transition), then starts on it. */
void ZelGraphicsWindow::requestSystemTransition(bool enter)
{
	QPointer<ZelGraphicsWindow> window(this);
	ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Default), [window, enter] {
		ZelSemaphore_wait(ZelGraphicsWindow_fullScreenTransitionSemaphore, ZelDispatchTime_Forever);
		ZelQueue_async(ZelQueue_getMain(), [window, enter] {
			// A window gone or closed meanwhile, or already where this request would take it (an
			// earlier request, or the user, took it there), has nothing to wait for.
			if (!window || window->isClosed_ || window->isInMacFullScreenMode_ == enter)
			{
				if (window)
					window->programmaticallyResizingWindow_ = false;
				ZelSemaphore_signal(ZelGraphicsWindow_fullScreenTransitionSemaphore);
				return;
			}
			window->programmaticallyTransitioningFullScreen_ = true;
			window->transitionLimitTimer_ = window->startTimer(transitionLimitMs);
			if (enter)
				window->showFullScreen();
			else
				window->showNormal();
		});
	});
}

/* The native window's state as the window manager set it, so also for transitions the user started
 * through the manager. */
bool ZelGraphicsWindow::eventFilter(QObject *watched, QEvent *event)
{
	if (event->type() == QEvent::WindowStateChange && event->spontaneous() && watched == windowHandle())
		systemFullScreenChanged(windowHandle()->windowStates() & Qt::WindowFullScreen);
	return QMainWindow::eventFilter(watched, event);
}

/* The system mode begins or ends; the window's geometry follows. Its full screen, like the
 * kiosk's, shows no menu bar. */
void ZelGraphicsWindow::systemFullScreenChanged(bool isFullScreen)
{
	if (isFullScreen == isInMacFullScreenMode_)
		return;
	if (isFullScreen)
		isResizableWhenWindowed_ = isResizable_;
	isInMacFullScreenMode_ = isFullScreen;
	isSettlingSystemFullScreen_ = true;
	setFullScreenPresentation(isFullScreen);
	updateViewState();
	settleSystemFullScreen();
}

/* A transition has ended once the window covers a screen, or no longer does, and the toolkit has
 * caught up with its size. The toolkit's idea of where the window is can lag behind (or be thrown
 * off by) the manager's moves of its frame, so the server's is taken. */
void ZelGraphicsWindow::settleSystemFullScreen()
{
	if (!isSettlingSystemFullScreen_)
		return;
	const QRect onServer = rectOnServer(winId());
	const QScreen *on = QGuiApplication::screenAt(onServer.center());
	const bool coversScreen = on && on->geometry() == onServer;
	if (coversScreen != isInMacFullScreenMode_ || size() != onServer.size())
		return;
	isSettlingSystemFullScreen_ = false;
	if (!isInMacFullScreenMode_)
	{
		isResizable_ = isResizableWhenWindowed_;
		applyResizable();
	}
	if (programmaticallyTransitioningFullScreen_)
		endSystemTransition();
}

/* After the limit a transition ends with the window as far as it got; a late answer from the
 * manager then counts as a transition of its own. */
void ZelGraphicsWindow::timerEvent(QTimerEvent *event)
{
	if (event->timerId() != transitionLimitTimer_)
	{
		QMainWindow::timerEvent(event);
		return;
	}
	if (!isInMacFullScreenMode_)
		applyResizable();
	endSystemTransition();
}

void ZelGraphicsWindow::endSystemTransition()
{
	killTimer(transitionLimitTimer_);
	transitionLimitTimer_ = 0;
	programmaticallyTransitioningFullScreen_ = false;
	ZelSemaphore_signal(ZelGraphicsWindow_fullScreenTransitionSemaphore);
	finishFullScreenTransition();
}

/* Ends a transition as the user's resize would: the content recorded, the composition told. */
void ZelGraphicsWindow::finishFullScreenTransition()
{
	programmaticallyResizingWindow_ = false;
	userResizedWindow_ = true;
	fireShowedWindow();
	recordContentRect();
	setFocus();
}

void ZelGraphicsWindow::toggleFullScreen()
{
	setFullScreen(!isFullScreen(), nullptr);
}

/* A request for full screen on another screen leaves the current one first. */
void ZelGraphicsWindow::setFullScreenProperty(const ZelWindowProperty &property)
{
	QScreen *target = ZelScreen_getQScreen(property.screen);
	if (isFullScreen() && property.fullScreen && target && target != screen())
		setFullScreen(false, nullptr);
	setFullScreen(property.fullScreen, target);
}

#include "library/shell/x11_property.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <vector>

namespace {

/* The toolkit's own connection, whose answers come after everything the toolkit has sent. */
Display *toolkitDisplay()
{
	auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
	return x11 ? x11->display() : nullptr;
}

/* A window's rectangle in the root's coordinates, as the server has it now; empty when it is gone. */
QRect rectOnServer(WId window)
{
	Display *display = toolkitDisplay();
	Window root, child;
	int x, y;
	unsigned width, height, border, depth;
	if (!display || !XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) ||
		!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
		return QRect();
	return QRect(x, y, int(width), int(height));
}

/* A manager is running when the root names its check window and that window names itself (one
 * that has gone leaves the root's word behind), and it honours full screen when it lists the state
 * among those it supports. */
bool windowManagerHonoursFullScreen()
{
	Display *display = toolkitDisplay();
	if (!display)
		return false;
	const Window root = DefaultRootWindow(display);
	const std::vector<unsigned long> check = ZelShell::windowProperty(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
	if (check.size() != 1 || ZelShell::windowProperty(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != check)
		return false;
	const std::vector<unsigned long> supported = ZelShell::windowProperty(display, root, "_NET_SUPPORTED", XA_ATOM);
	return std::count(supported.begin(), supported.end(), XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)) > 0;
}

}  // namespace
