/* The application under its own X server: it starts from a node's thread and takes over the
 * runtime's loop, work reaches the main thread, Quit (event, menu item, Ctrl+Q typed on the
 * keyboard) only asks the composition to stop, the main menu, the fini, modal windows. */
#include "shell_test.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Drives the shell's application through the runtime's event loop and checks the stop counter, the
// main menu, modal state and cleanup. All tests but the last begin with startApplication, which
// calls ZelApp_init from a background thread while the main thread pumps events. Results that
// arrive through events are awaited with pumpUntil, which gives up after 30 seconds. The stop
// counter and the menu outlive a test, so tests compare against an earlier count and put the menu
// back. Child processes get environ, and with it the same display.
extern char **environ;

namespace {

TEST(ShellApplication, StartsFromANodeThreadAndTakesOverTheEventLoop)
{
	startApplication();
	// An ASSERT inside startApplication returns only from that helper, so this one stops the test
	// before qApp is dereferenced.
	ASSERT_NE(qApp, nullptr);
	EXPECT_EQ(QGuiApplication::platformName(), "xcb");
	EXPECT_EQ(qApp->thread(), QThread::currentThread());
	EXPECT_EQ(std::count(finiCallbacks.begin(), finiCallbacks.end(), ZelApp_fini), 1);

	ZelApp_init();  // made already: nothing more happens
	EXPECT_EQ(std::count(finiCallbacks.begin(), finiCallbacks.end(), ZelApp_fini), 1);

	// Main-queue work queued from another thread wakes the toolkit's waiting pass.
	std::atomic<bool> hasRun{false};
	// The join ends the queuing thread before the loop waits. No timer ticks here as in pumpUntil,
	// so a lost wake-up would hang the test.
	std::thread([&hasRun] { ZelQueue_async(ZelQueue_getMain(), [&hasRun] { hasRun = true; }); }).join();
	while (!hasRun)
		ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
}

TEST(ShellApplication, WorkForTheMainThreadRunsThereWhileTheToolkitRunsTheLoop)
{
	startApplication();
	expectWorkRunsOnTheMainThread();
}

TEST(ShellApplication, WorkForTheMainThreadAlsoRunsInsideANestedEventLoop)
{
	startApplication();
	QEventLoop nested;  // as a modal dialog runs one
	bool hasRunInside = false;
	std::atomic<bool> isDone{false};
	std::thread background([&] {
		// The call returns to the background thread after the block has run, so isDone is set
		// after the nested loop was told to quit.
		ZelApp_executeOnMainThread([&] {
			hasRunInside = nested.isRunning();
			nested.quit();
		});
		isDone = true;
	});
	QTimer::singleShot(30000, &nested, &QEventLoop::quit);  // a failure must not hang
	nested.exec();
	// The nested loop may end before the background thread gets to isDone; pumping until then
	// keeps the join from blocking the main thread too early.
	EXPECT_TRUE(pumpUntil([&] { return isDone.load(); }));
	background.join();
	EXPECT_TRUE(hasRunInside);
}

TEST(ShellApplication, QuitAsksTheCompositionToStopAndNeverEndsTheApplication)
{
	startApplication();
	const int before = stopRequests;
	QEvent quit(QEvent::Quit);
	// sendEvent delivers directly, without the queue, so the counter can be checked on the next
	// line.
	EXPECT_TRUE(QCoreApplication::sendEvent(qApp, &quit));
	EXPECT_EQ(stopRequests, before + 1);

	QMenu *applicationMenu = ZelApp_getMenu()->menus().first();
	applicationMenu->actions().last()->trigger();
	EXPECT_EQ(stopRequests, before + 2);

	// Still running: events are handled as before.
	bool hasFired = false;
	QTimer::singleShot(0, [&hasFired] { hasFired = true; });
	EXPECT_TRUE(pumpUntil([&] { return hasFired; }));
}

TEST(ShellApplication, CtrlQTypedOnTheKeyboardStopsTheComposition)
{
	startApplication();
	QMainWindow window;
	ZelApp_attachMenuBar(window.menuBar());
	window.resize(320, 240);
	window.show();
	window.activateWindow();
	// The key goes to whichever window has the keyboard focus, so typing waits until this one is
	// active.
	ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &window; }));

	const int before = stopRequests;
	const char *argv[] = {"xdotool", "key", "ctrl+q", nullptr};
	pid_t xdotool;
	// Spawning returns at once, which leaves the main thread free to handle the key event while
	// xdotool runs.
	ASSERT_EQ(posix_spawnp(&xdotool, "xdotool", nullptr, nullptr, const_cast<char **>(argv), environ), 0);
	EXPECT_TRUE(pumpUntil([&] { return stopRequests > before; }));
	int status;
	waitpid(xdotool, &status, 0);
	EXPECT_EQ(status, 0);
	EXPECT_TRUE(window.isVisible());
}

TEST(ShellApplication, TheMainMenuLeadsWithTheApplicationMenu)
{
	startApplication();
	const QString name = QCoreApplication::applicationName();
	ZelMenu standard = ZelApp_getMenu();
	ASSERT_TRUE(standard);
	QList<QAction *> items = standard->menus().first()->actions();
	ASSERT_EQ(items.size(), 3);
	EXPECT_EQ(items[0]->text(), "About " + name);
	EXPECT_TRUE(items[0]->shortcut().isEmpty());
	EXPECT_TRUE(items[1]->isSeparator());
	EXPECT_EQ(items[2]->text(), "Quit " + name);
	EXPECT_EQ(items[2]->shortcut(), QKeySequence("Ctrl+Q"));

	QMenuBar bar;
	ZelApp_attachMenuBar(&bar);
	// The guarded pointer turns null when the menu is deleted, which shows below that dropping the
	// main menu deletes it.
	QPointer<QMenu> file = new QMenu("File");
	ZelMenu previous = ZelApp_setMenuItems({file});
	EXPECT_EQ(previous, standard);
	ASSERT_EQ(bar.actions().size(), 2);
	EXPECT_EQ(bar.actions()[0]->text(), name);
	EXPECT_EQ(bar.actions()[1]->text(), "File");

	ZelApp_setMenu(previous);  // the window's menu is dropped with its main menu
	EXPECT_EQ(bar.actions().size(), 1);
	EXPECT_TRUE(file.isNull());
	ZelApp_setMenu(nullptr);
	EXPECT_TRUE(bar.actions().isEmpty());
	// Later tests use the same application, so the standard menu goes back in.
	ZelApp_setMenu(standard);
	EXPECT_EQ(bar.actions().size(), 1);
}

struct RecordingWindow : QWidget, ZelRecordingWindow
{
	// The two weights let one sum tell count and thread: 1 is one call on the main thread, 2 is
	// two calls there, 100 is one call elsewhere.
	void stopRecording() override { stoppedOnMainThread += ZelApp_isMainThread() ? 1 : 100; }
	int stoppedOnMainThread = 0;
};

TEST(ShellApplication, FiniFinishesRecordingsAndShowsTheArrowCursor)
{
	startApplication();
	RecordingWindow recording;
	QWidget plain;
	recording.show();
	plain.show();
	// windowHandle() is null until the native window exists, so this has to follow show().
	recording.windowHandle()->setCursor(Qt::BlankCursor);
	QGuiApplication::setOverrideCursor(Qt::BlankCursor);

	runInBackground([] { ZelApp_fini(); });
	EXPECT_EQ(recording.stoppedOnMainThread, 1);
	EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
	EXPECT_EQ(recording.windowHandle()->cursor().shape(), Qt::ArrowCursor);
}

TEST(ShellApplication, AModalWindowKeepsTheProcessFromBeingForceQuit)
{
	startApplication();
	EXPECT_TRUE(ZelEventLoop_mayBeTerminated());
	QDialog dialog;
	dialog.setModal(true);
	// show() returns at once, unlike exec(), so the test itself can go on pumping.
	dialog.show();
	EXPECT_TRUE(pumpUntil([] { return !ZelEventLoop_mayBeTerminated(); }));
	dialog.hide();
	EXPECT_TRUE(pumpUntil([] { return ZelEventLoop_mayBeTerminated(); }));
}

TEST(ShellApplication, TheNameIsTheHostsLibraryTheRunnersOrTheProgramsName)
{
	auto name = [] {
		char *text = ZelApp_getName();
		std::string copy = text;
		free(text);
		return copy;
	};
	EXPECT_EQ(name(), "shell_application_test");

	pid_t runner;
	const char *argv[] = {"sleep", "60", nullptr};
	ASSERT_EQ(posix_spawnp(&runner, "sleep", nullptr, nullptr, const_cast<char **>(argv), environ), 0);
	ZelApp_runnerPid = runner;
	EXPECT_EQ(name(), "sleep");

	// The directory and the 13 digits are dropped and a space splits the words. A name of digits
	// alone gives an empty name and doesn't fall back to the runner's "sleep".
	struct
	{
		const char *path;
		const char *name;
	} const libraries[] = {
		{"/tmp/ZelComposition1234567890123", "Zel Composition"},
		{"/tmp/Photos1234567890123", "Photos"},
		{"/tmp/1234567890123", ""},
	};
	for (const auto &library : libraries)
	{
		ZelApp_dylibPath = const_cast<char *>(library.path);
		EXPECT_EQ(name(), library.name) << library.path;
	}
	ZelApp_dylibPath = const_cast<char *>("/opt/Photos1234567890123");  // not a host's temporary copy
	EXPECT_EQ(name(), "sleep");

	// These globals belong to the whole test program, so they are reset before the runner is ended
	// and reaped.
	ZelApp_dylibPath = nullptr;
	ZelApp_runnerPid = 0;
	kill(runner, SIGTERM);
	waitpid(runner, nullptr, 0);
}

}  // namespace
