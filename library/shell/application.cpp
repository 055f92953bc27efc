/* The application object: made once on the main thread, it takes over the runtime's event-loop
 * passes, turns every request to terminate into a request to stop the composition, and tracks
 * whether a modal window is open for the stop watchdog, which runs on another thread. */
#include "library/shell/shell.h"

#include "runtime/event_loop.h"
#include "runtime/log.h"
#include "runtime/startup.h"
#include "type/type.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

ZEL_MODULE_DETAILS(ZelWindow, "{ \"title\" : \"ZelWindow\", \"dependencies\" : [ \"ZelApp\", \"Qt6Widgets\" ] }")

namespace {

std::atomic<bool> hasApplication{false};
std::atomic<bool> isModalWindowOpen{false};
/* The GUI thread's dispatcher, woken from any thread (its wakeUp is thread-safe). */
std::atomic<QAbstractEventDispatcher *> dispatcher{nullptr};

/* Watches every event of the application: Quit (the session or the platform asking the process to
 * end) becomes a stop request and goes no further; a window's activation reaches it after every
 * other window has heard that it is not active; windows shown or hidden may change whether a
 * modal one is open, which is recomputed once the change has settled. */
class ZelApplicationDelegate : public QObject
{
public:
	bool eventFilter(QObject *object, QEvent *event) override
	{
		switch (event->type())
		{
		case QEvent::Quit: ZelShell::requestQuit(); return true;
		case QEvent::ActivationChange:
			// Qt tells the window that became active before the one that stopped being active; a
			// main window saves the menu it replaces, so the others hear first.
			if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->isWindow() && widget->isActiveWindow())
			{
				// Guarded: a window that resigns may delete others (the menus it drops).
				const QWidgetList windows = QApplication::topLevelWidgets();
				const std::vector<QPointer<QWidget>> others(windows.begin(), windows.end());
				for (const QPointer<QWidget> &other : others)
					if (other && other != widget && other->isVisible() && other->windowType() != Qt::Popup)
					{
						QEvent change(QEvent::ActivationChange);
						QCoreApplication::sendEvent(other, &change);
					}
			}
			return false;
		case QEvent::Show:
		case QEvent::Hide:
		case QEvent::WindowBlocked:
		case QEvent::WindowUnblocked:
			if (!isRecomputeQueued && (object->isWindowType() || (object->isWidgetType() && static_cast<QWidget *>(object)->isWindow())))
			{
				isRecomputeQueued = true;
				QMetaObject::invokeMethod(this, [this] {
					isRecomputeQueued = false;
					isModalWindowOpen = QGuiApplication::modalWindow() != nullptr;
				}, Qt::QueuedConnection);
			}
			return false;
		default: return false;
		}
	}

private:
	bool isRecomputeQueued = false;
};

/* Main-queue work reaches the GUI thread as a posted event (one at a time), so that it also runs
 * inside nested event loops, a modal dialog's among them; the runtime's loop drains after each
 * pass as well. */
class MainQueueDrainer : public QObject
{
public:
	static inline const QEvent::Type drainEvent = QEvent::Type(QEvent::registerEventType());
	static inline std::atomic<MainQueueDrainer *> instance{nullptr};
	static inline std::atomic<bool> isDrainPosted{false};

	bool event(QEvent *event) override
	{
		if (event->type() != drainEvent)
			return QObject::event(event);
		isDrainPosted = false;  // work queued from now on posts again
		ZelMainQueue_drain();
		return true;
	}
};

/* Any thread: whenever an item is queued on the main queue. */
void postMainQueueDrain()
{
	MainQueueDrainer *drainer = MainQueueDrainer::instance.load();
	if (drainer && !MainQueueDrainer::isDrainPosted.exchange(true))
		QCoreApplication::postEvent(drainer, new QEvent(MainQueueDrainer::drainEvent));
}

void processEvents(bool waitForEvent)
{
	QCoreApplication::processEvents(waitForEvent ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
	// Outside an event loop of its own Qt would keep deferred deletions for ever.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void wake()
{
	if (QAbstractEventDispatcher *d = dispatcher.load())
		d->wakeUp();
}

bool mayBeTerminated()
{
	return !isModalWindowOpen.load();
}

constexpr ZelEventLoopApplication eventLoopApplication = {processEvents, wake, mayBeTerminated};

/* Before main, while the process has one thread: Xlib made thread-safe before any X connection
 * (the GL layer and Qt each open their own), and the toolkit's platform chosen, with Qt's own event
 * dispatcher, which wakes and returns faster than GLib's. */
__attribute__((constructor)) void prepareToolkit()
{
	XInitThreads();
	setenv("QT_QPA_PLATFORM", "xcb", 1);
	setenv("QT_NO_GLIB", "1", 1);
}

/* Main thread. False when a host made the application first, or no X display can be opened. */
bool makeApplication()
{
	if (QCoreApplication::instance())
	{
		hasApplication = true;
		return false;
	}
	// Qt ends the process when it cannot connect, so try first. The trial connection stays open
	// until Qt has its own: a server whose last client leaves resets, refusing connections a while.
	::Display *trial = XOpenDisplay(nullptr);
	if (!trial)
	{
		const char *display = getenv("DISPLAY");
		ZEL_LOG("Error: Couldn't open the X display \"%s\", so no windows can be shown.", display ? display : "");
		return false;
	}
	static int argc = 1;
	static char *argv[] = {program_invocation_short_name, nullptr};
	new QApplication(argc, argv);  // lives as long as the process
	XCloseDisplay(trial);
	QApplication::setQuitOnLastWindowClosed(false);
	qApp->installEventFilter(new ZelApplicationDelegate);
	ZelApp_setMenuItems({});
	ZelShell::startScreenMirror();

	dispatcher = QCoreApplication::eventDispatcher();
	MainQueueDrainer::instance = new MainQueueDrainer;
	ZelMainQueue_setWakeHandler(postMainQueueDrain);
	ZelEventLoop_setApplication(&eventLoopApplication);
	hasApplication = true;
	ZelEventLoop_switchToAppMode();
	return true;
}

}  // namespace

void ZelShell::requestQuit()
{
	if (auto stop = reinterpret_cast<void (*)(void)>(ZelRuntime_lookUpSymbol("zelStopComposition", true)))
		stop();
}

extern "C" {

void ZelApp_init(void)
{
	if (hasApplication)
		return;
	static std::once_flag once;
	std::call_once(once, [] {
		bool isMade = false;
		ZelApp_executeOnMainThread([&isMade] { isMade = makeApplication(); });
		if (!isMade)
			return;
		if (auto add = reinterpret_cast<void (*)(ZelCompositionFiniCallback)>(
				ZelRuntime_lookUpSymbol("zelAddCompositionFiniCallback", true)))
			add(ZelApp_fini);
	});
}

bool ZelApp_hasApplication(void)
{
	return hasApplication;
}

void ZelApp_fini(void)
{
	if (hasApplication)
		ZelApp_executeOnMainThread([] { ZelApp_finiWindows(); });
}

void ZelApp_finiWindows(void)
{
	// Saving a movie runs a modal panel, whose events may delete widgets of the list (menus).
	QList<QPointer<QWidget>> widgets;
	for (QWidget *widget : QApplication::topLevelWidgets())
		widgets.append(widget);
	for (const QPointer<QWidget> &widget : widgets)
		if (auto *window = dynamic_cast<ZelRecordingWindow *>(widget.data()))
			window->stopRecording();
	while (QGuiApplication::overrideCursor())
		QGuiApplication::restoreOverrideCursor();
	for (QWindow *window : QGuiApplication::allWindows())
		window->setCursor(Qt::ArrowCursor);
}

}
