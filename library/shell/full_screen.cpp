/* Kiosk full screen for a graphics window: frameless, covering its screen, the menu bar hidden
 * while the window is main; leaving restores size, position, flags, title and aspect ratio. Bare
 * X servers have no window manager to honour a system full-screen request, so this is the one
 * mode. Every function runs on the GUI thread. */
#include "library/shell/graphics_window.h"

#include <QMenuBar>
#include <QScreen>

namespace {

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
	return isKiosk_;
}

void ZelGraphicsWindow::setFullScreenPresentation(bool isFullScreen)
{
	menuBar()->setHidden(isFullScreen);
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
