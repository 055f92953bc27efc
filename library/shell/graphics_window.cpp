/* The graphics window: creation, the menu it installs while it is the main window, keys, its two
 * triggers, window properties and aspect-ratio locking. Geometry is in Qt's global coordinates
 * (points, y down); "content" is the view, below the window's menu bar. */
#include "library/shell/graphics_window.h"
#include "library/shell/window_hints.h"

#include "runtime/log.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <cstdlib>

namespace {

constexpr Qt::WindowFlags windowedFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
										  Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;  // no close button
constexpr QSize initialContentSize(1024, 768);
constexpr QSize minimumContentSize(16, 16);

/* Sets a flag for one scope (the window's own frame changes are not the user's). */
class ProgrammaticResize
{
public:
	explicit ProgrammaticResize(bool &flag) : flag_(flag), old_(flag) { flag = true; }
	~ProgrammaticResize() { flag_ = old_; }

private:
	bool &flag_;
	bool old_;
};

/* The graphics window whose menu is installed, if any (GUI thread). */
ZelGraphicsWindow *menuOwner = nullptr;

QPoint primaryScreenOrigin()
{
	QScreen *primary = QGuiApplication::primaryScreen();
	return primary ? primary->geometry().topLeft() : QPoint();
}

}  // namespace

ZelGraphicsWindow::ZelGraphicsWindow(const ZelGraphicsViewCallbacks &callbacks)
	: QMainWindow(nullptr, windowedFlags)
{
	ProgrammaticResize resizing(programmaticallyResizingWindow_);
	flagsWhenWindowed_ = windowedFlags;
	ZelApp_attachMenuBar(menuBar());
	char *name = ZelApp_getName();
	setTitle(QString::fromUtf8(name));
	free(name);

	QScreen *primary = QGuiApplication::primaryScreen();
	view_ = new ZelGraphicsView(callbacks, primary ? float(primary->devicePixelRatio()) : 1.f);
	view_->backingScaleChanged = [this](float oldScale, float newScale) { keepPixelSize(oldScale, newScale); };
	view_->setCursorShape(cursor_);
	container_ = QWidget::createWindowContainer(view_, this);
	container_->setFocusPolicy(Qt::NoFocus);
	container_->setMinimumSize(minimumContentSize);
	setCentralWidget(container_);
	initDrag();
	// The window's top-left corner at the main screen's, its content below the menu bar.
	const QMargins margins = contentMargins();
	contentRectWhenWindowed_ = QRect(primaryScreenOrigin() + QPoint(margins.left(), margins.top()), initialContentSize);
	setContentRect(contentRectWhenWindowed_);
	recordContentRect();
	updateViewState();
}

ZelGraphicsWindow::~ZelGraphicsWindow()
{
	// A window gone mid-transition holds up no other window's.
	if (programmaticallyTransitioningFullScreen_)
		ZelSemaphore_signal(ZelGraphicsWindow_fullScreenTransitionSemaphore);
	resignMainWindow();
	delete container_;  // and the view with it, while the window's native window still exists
}

void ZelGraphicsWindow::scheduleRedraw()
{
	view_->scheduleRedraw();
}

void ZelGraphicsWindow::enableTriggers(ZelGraphicsWindow_ShowedWindowTrigger showedWindow,
									   ZelDisplayRefresh_RequestedFrameTrigger requestedFrame)
{
	showedWindow_ = showedWindow;
	if (showedWindow)
		showedWindow(ZelWindowReference_make(this));
	view_->enableTriggers(requestedFrame);
}

void ZelGraphicsWindow::disableTriggers()
{
	view_->disableTriggers();
	showedWindow_ = nullptr;
}

void ZelGraphicsWindow::contentSize(double &width, double &height, float &backingScaleFactor) const
{
	std::lock_guard guard(contentLock_);
	width = contentSizeCached_.width();
	height = contentSizeCached_.height();
	backingScaleFactor = view_->backingScaleFactorCached();
}

void ZelGraphicsWindow::fireShowedWindow()
{
	if (auto showed = showedWindow_.load())
		showed(ZelWindowReference_make(this));
}

void ZelGraphicsWindow::setTitle(const QString &title)
{
	titleBackup_ = title;
	setWindowTitle(title);
}

/* Between the window's geometry and its content: the menu bar above, while it shows. */
QMargins ZelGraphicsWindow::contentMargins() const
{
	if (isVisible() && container_)
	{
		const QRect content = container_->geometry();
		return QMargins(content.left(), content.top(), width() - content.right() - 1, height() - content.bottom() - 1);
	}
	return QMargins(0, menuBar()->isHidden() ? 0 : menuBar()->sizeHint().height(), 0, 0);
}

QRect ZelGraphicsWindow::contentRect() const
{
	return geometry() - contentMargins();
}

void ZelGraphicsWindow::setContentRect(const QRect &content)
{
	const QMargins margins = contentMargins();
	setMinimumSize(minimumContentSize.grownBy(margins));
	setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
	setGeometry(content + margins);
	applyResizable();
}

/* A window that may not be resized has its size as both limits (the window manager's hint). */
void ZelGraphicsWindow::applyResizable()
{
	if (!isResizable_ && !isFullScreen())
		setFixedSize(size());
	else
	{
		setMinimumSize(minimumContentSize.grownBy(contentMargins()));
		setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
	}
}

void ZelGraphicsWindow::recordContentRect()
{
	const QSize size = container_ ? container_->size() : QSize();
	std::lock_guard guard(contentLock_);
	contentSizeCached_ = QSizeF(size);
}

void ZelGraphicsWindow::updateViewState()
{
	isFullScreenMirror_ = isFullScreen();
	ZelGraphicsViewWindowState state;
	state.isFullScreen = isFullScreen();
	state.aspectWidth = aspectWidth_;
	state.aspectHeight = aspectHeight_;
	state.isResizableWhenWindowed = isFullScreen() ? isResizableWhenWindowed_ : isResizable_;
	state.windowedContentSize = QSizeF(contentRectWhenWindowed_.size());
	view_->setWindowState(state);
}

bool ZelGraphicsWindow::event(QEvent *event)
{
	if (event->type() == QEvent::ActivationChange)
	{
		if (isActiveWindow())
			becomeMainWindow();
		else
			resignMainWindow();
	}
	// The window manager's word on the window's state reaches the native window alone.
	else if (event->type() == QEvent::Show && windowHandle())
		windowHandle()->installEventFilter(this);
	return QMainWindow::event(event);
}

void ZelGraphicsWindow::becomeMainWindow()
{
	if (isMain_.exchange(true))
		return;
	setFullScreenPresentation(isFullScreen());
	auto *fileMenu = new QMenu("File");
	recordMenuItem_ = fileMenu->addAction(QString());
	recordMenuItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
	connect(recordMenuItem_, &QAction::triggered, this, [this] { toggleRecording(); });
	auto *viewMenu = new QMenu("View");
	QAction *fullScreen = viewMenu->addAction("Full Screen");
	fullScreen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
	connect(fullScreen, &QAction::triggered, this, [this] { toggleFullScreen(); });
	ZelMenu previous = ZelApp_setMenuItems({fileMenu, viewMenu});
	// Activation may reach this window before the last main window hears that it resigned: take
	// over the menu that window means to restore, rather than the one it installed.
	if (menuOwner && menuOwner != this)
	{
		oldMenu_ = std::move(menuOwner->oldMenu_);
		menuOwner->hasInstalledMenu_ = false;
	}
	else if (!hasInstalledMenu_)
		oldMenu_ = std::move(previous);
	hasInstalledMenu_ = true;
	menuOwner = this;
	// The shortcuts also work while kiosk full screen hides the menu bar.
	for (QMenu *menu : ZelApp_getMenu()->menus())
		addActions(menu->actions());
	updateUI();
}

/* Restores the menu only when this window installed one: a window that was never main leaves
 * the application's menu alone. */
void ZelGraphicsWindow::resignMainWindow()
{
	isMain_ = false;
	if (!hasInstalledMenu_)
		return;
	hasInstalledMenu_ = false;
	menuOwner = nullptr;
	ZelApp_setMenu(std::move(oldMenu_));
	oldMenu_.reset();
}

void ZelGraphicsWindow::keyPressEvent(QKeyEvent *event)
{
	// Escape while full screen leaves it; every other key is swallowed.
	if (event->key() == Qt::Key_Escape && isFullScreen())
		setFullScreen(false, nullptr);
	event->accept();
}

void ZelGraphicsWindow::resizeEvent(QResizeEvent *event)
{
	QMainWindow::resizeEvent(event);
	if (!programmaticallyResizingWindow_)
	{
		userResizedWindow_ = true;
		fireShowedWindow();
	}
	recordContentRect();
	settleSystemFullScreen();
}

void ZelGraphicsWindow::moveEvent(QMoveEvent *event)
{
	QMainWindow::moveEvent(event);
	if (!programmaticallyResizingWindow_)
		fireShowedWindow();
	settleSystemFullScreen();
}

void ZelGraphicsWindow::closeEvent(QCloseEvent *event)
{
	// Without a close button, only the window functions close it.
	if (!isClosing_)
		event->ignore();
}

void ZelGraphicsWindow::closeWindow()
{
	view_->close();
	isClosing_ = true;
	QMainWindow::close();
	isClosing_ = false;
	resignMainWindow();
	isClosed_ = true;
}

void ZelGraphicsWindow::setProperties(ZelList_ZelWindowProperty properties)
{
	const uint64_t count = ZelListGetCount_ZelWindowProperty(properties);
	for (uint64_t i = 1; i <= count; ++i)
	{
		const ZelWindowProperty property = ZelListGetValue_ZelWindowProperty(properties, i);
		const double scale = property.unit == ZelCoordinateUnit_Pixels ? view_->backingScaleFactorCached() : 1;
		switch (property.type)
		{
		case ZelWindowProperty_Title: setTitle(QString::fromUtf8(property.title ? property.title : "")); break;
		case ZelWindowProperty_FullScreen: setFullScreenProperty(property); break;
		case ZelWindowProperty_Position:
		{
			// From the primary screen's top-left corner to the content's.
			const QPoint p = primaryScreenOrigin() + QPoint(int(property.left / scale), int(property.top / scale));
			if (isFullScreen())
				contentRectWhenWindowed_.moveTopLeft(p);
			else
			{
				ProgrammaticResize resizing(programmaticallyResizingWindow_);
				setContentRect(contentRect().translated(p - contentRect().topLeft()));
			}
			break;
		}
		case ZelWindowProperty_Size:
		{
			const QSize s(int(property.width / scale), int(property.height / scale));
			if (property.width <= 0 || property.height <= 0 || s.width() > QWIDGETSIZE_MAX || s.height() > QWIDGETSIZE_MAX)
			{
				ZEL_LOG("Error: Couldn't change window size to %lldx%lld: %s", (long long)property.width,
						(long long)property.height, "the size is out of range");
				break;
			}
			maintainsPixelSizeWhenBackingChanges_ = property.unit == ZelCoordinateUnit_Pixels;
			if (isFullScreen())
				contentRectWhenWindowed_.setSize(s);
			else
			{
				ProgrammaticResize resizing(programmaticallyResizingWindow_);
				setContentRect(QRect(contentRect().topLeft(), s));  // the top edge stays put
			}
			break;
		}
		case ZelWindowProperty_AspectRatio:
			if (!(property.aspectRatio >= 0.0001 && property.aspectRatio <= 10000))
			{
				ZEL_LOG("Error: Couldn't change window aspect ratio to %g since it's unrealistically narrow.", property.aspectRatio);
				break;
			}
			{
				const unsigned int w = unsigned(contentRect().width());
				setAspectRatio(w, unsigned(w / property.aspectRatio));
			}
			break;
		case ZelWindowProperty_AspectRatioReset: unlockAspectRatio(); break;
		case ZelWindowProperty_Resizable:
			if (isKiosk_)
				flagsWhenWindowed_.setFlag(Qt::WindowMaximizeButtonHint, property.resizable);
			else
				ZelShell::setMaximizeButton(this, property.resizable);
			if (isFullScreen())
				isResizableWhenWindowed_ = property.resizable;
			else
			{
				isResizable_ = property.resizable;
				applyResizable();
			}
			updateViewState();
			break;
		case ZelWindowProperty_Cursor:
			cursor_ = property.cursor;
			view_->setCursorShape(cursor_);
			break;
		default: break;
		}
	}
	updateViewState();
}

void ZelGraphicsWindow::setAspectRatio(unsigned int width, unsigned int height)
{
	if (width == aspectWidth_ && height == aspectHeight_)
		return;
	aspectWidth_ = width;
	aspectHeight_ = height;
	updateViewState();
	// Kept as the user resizes; for the content, below the menu bar of the windowed window.
	ZelShell::setAspectRatioHint(this, QSize(int(width), int(height)), QMargins(0, menuBar()->sizeHint().height(), 0, 0));
	if (isFullScreen() || width == 0 || height == 0)
	{
		fireShowedWindow();  // in full screen the view letterboxes
		return;
	}
	const QRect content = contentRect();
	const double a = double(width) / double(height);
	double w = width, h = height;
	if (userResizedWindow_)
	{
		w = content.width();
		h = w / a;
	}
	// Inside the screen's available area, less what the window adds around its content.
	QScreen *screen = this->screen();
	if (screen)
	{
		const QRect available = screen->availableGeometry();
		const QRect frame = frameGeometry(), inner = geometry();
		const QMargins around = contentMargins() + QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
															 frame.right() - inner.right(), frame.bottom() - inner.bottom());
		const double mw = available.width() - around.left() - around.right();
		const double mh = available.height() - around.top() - around.bottom();
		if (w > mw || h > mh)
		{
			if (a >= mw / mh)
			{
				w = mw;
				h = w / a;
			}
			else
			{
				h = mh;
				w = a * mh;
			}
		}
	}
	{
		ProgrammaticResize resizing(programmaticallyResizingWindow_);
		setContentRect(QRect(content.topLeft(), QSize(int(w), int(h))));  // the top-left corner stays put
	}
	fireShowedWindow();
}

void ZelGraphicsWindow::unlockAspectRatio()
{
	aspectWidth_ = aspectHeight_ = 0;
	updateViewState();
	ZelShell::setAspectRatioHint(this, QSize(), QMargins());
}

/* After a change of backing scale: a size last given in pixels stays that many pixels. */
void ZelGraphicsWindow::keepPixelSize(float oldScale, float newScale)
{
	if (!maintainsPixelSizeWhenBackingChanges_ || isFullScreen() || newScale <= 0)
		return;
	const QRect content = contentRect();
	ProgrammaticResize resizing(programmaticallyResizingWindow_);
	setContentRect(QRect(content.topLeft(), QSize(int(content.width() * oldScale / newScale), int(content.height() * oldScale / newScale))));
}
