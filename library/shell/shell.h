/* The application shell on Qt: the application object and the event loop's application mode, the
 * main-thread helpers, the application name, the main menu with its shortcuts, the About panel and
 * the toolkit's side of the screen mirror. Only the GUI thread (the main thread) calls Qt. */
#ifndef ZEL_LIBRARY_SHELL_SHELL_H
#define ZEL_LIBRARY_SHELL_SHELL_H

#include "platform/dispatch/dispatch.h"
#include "type/screen.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Any thread. Ends the process (status 1) when the runtime's ZelApp_mainThread is missing or unset. */
bool ZelApp_isMainThread(void);
/* Runs `function` at once on the main thread, else synchronously on the main queue (so never from
 * the main thread while it waits on something else). */
void ZelApp_executeOnMainThread(void *context, ZelDispatchFunction function);
/* The name the application presents itself under; never NULL, maybe empty; the caller frees it. */
char *ZelApp_getName(void);

/* Any thread, work on the main thread. Makes the application once, unless one exists already (an
 * embedding host's): X11 threads, the default main menu, the event loop's application mode, the
 * screen mirror, and ZelApp_fini among the composition's fini callbacks. Without a reachable X
 * display it logs and makes nothing. */
void ZelApp_init(void);
/* Any thread: finishes every window's recording and shows the arrow cursor. */
void ZelApp_fini(void);
void ZelApp_finiWindows(void); /* main thread */
/* Whether ZelApp_init made the application (or found a host's). */
bool ZelApp_hasApplication(void);

#ifdef __cplusplus
}

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QMenu;
class QMenuBar;
class QScreen;

void ZelApp_executeOnMainThread(const std::function<void()> &work);

/* A window that records itself; ZelApp_finiWindows finishes its recording. */
class ZelRecordingWindow
{
public:
	virtual void stopRecording() = 0;

protected:
	~ZelRecordingWindow() = default;
};

/* The application's main menu: the application menu (About, a separator, Quit with Ctrl+Q), then
 * the menus a window adds. It owns its menus and deletes them with its last reference, which is
 * dropped on the main thread, like every menu call below. */
class ZelMainMenu
{
public:
	explicit ZelMainMenu(const QList<QMenu *> &items);
	~ZelMainMenu();
	ZelMainMenu(const ZelMainMenu &) = delete;
	ZelMainMenu &operator=(const ZelMainMenu &) = delete;
	QList<QMenu *> menus() const;

private:
	QList<QPointer<QMenu>> menus_;
};
using ZelMenu = std::shared_ptr<ZelMainMenu>;

/* Installs a new main menu holding `items` after the application menu; answers the one it
 * replaces (null when none), which the caller may keep to reinstall. */
ZelMenu ZelApp_setMenuItems(const QList<QMenu *> &items);
/* Installs `menu` (null: none). */
void ZelApp_setMenu(ZelMenu menu);
ZelMenu ZelApp_getMenu();
/* Each attached bar (a window's) shows the installed main menu until the bar is destroyed, as the
 * one menu bar of the application would. */
void ZelApp_attachMenuBar(QMenuBar *bar);

/* The screen, among the attached ones, that a request realizes to; null when none. GUI thread. */
QScreen *ZelScreen_getQScreen(ZelScreen request);

namespace ZelShell {

/* The About panel's credits as HTML: each licence file of `folder` as a heading (its name without
 * a three-letter extension) and its text shown as it stands. */
QString licenseCredits(const std::string &folder);
/* Shows the About panel (one at a time) with the credits of `folder`. */
void showAboutPanel(const std::string &folder);
/* The Quit command: asks the composition to stop; the toolkit never terminates the process itself. */
void requestQuit();
/* Called by ZelApp_init on the main thread: keeps the screen mirror current from now on. */
void startScreenMirror();

}  // namespace ZelShell

#endif

#endif
