/* The main menu: the application menu (About, Quit) followed by the menus of the front window. A
 * Qt window carries its own menu bar, so every window's bar shows the one installed main menu, as
 * the application's single menu bar would; shortcuts work while their window is active. */
#include "library/shell/shell.h"
#include "runtime/startup.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace {

/* Main thread only; kept to the process's end, when no menu is to be torn down any more. */
struct Menus
{
	ZelMenu installed;
	std::vector<QPointer<QMenuBar>> attachedBars;
};

Menus &shellMenus()
{
	static Menus *instance = new Menus;
	return *instance;
}

QMenu *makeApplicationMenu()
{
	const QString processName = QCoreApplication::applicationName();
	auto *menu = new QMenu(processName);
	QObject::connect(menu->addAction("About " + processName), &QAction::triggered,
					 [] { ZelShell::showAboutPanel(ZelRuntime_licenseFolder()); });
	menu->addSeparator();
	QAction *quit = menu->addAction("Quit " + processName);
	quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
	QObject::connect(quit, &QAction::triggered, [] { ZelShell::requestQuit(); });
	return menu;
}

void show(QMenuBar *bar, const ZelMenu &menu)
{
	bar->clear();
	if (menu)
		for (QMenu *item : menu->menus())
			bar->addMenu(item);
}

}  // namespace

ZelMainMenu::ZelMainMenu(const QList<QMenu *> &items)
{
	menus_.append(makeApplicationMenu());
	for (QMenu *item : items)
		menus_.append(item);
}

ZelMainMenu::~ZelMainMenu()
{
	for (const QPointer<QMenu> &menu : menus_)
		delete menu.data();
}

QList<QMenu *> ZelMainMenu::menus() const
{
	QList<QMenu *> alive;
	for (const QPointer<QMenu> &menu : menus_)
		if (menu)
			alive.append(menu.data());
	return alive;
}

ZelMenu ZelApp_setMenuItems(const QList<QMenu *> &items)
{
	ZelMenu previous = shellMenus().installed;
	ZelApp_setMenu(std::make_shared<ZelMainMenu>(items));
	return previous;
}

void ZelApp_setMenu(ZelMenu menu)
{
	// The bars let go of the old menus before the old main menu may delete them.
	std::erase_if(shellMenus().attachedBars, [](const QPointer<QMenuBar> &bar) { return bar.isNull(); });
	for (const QPointer<QMenuBar> &bar : shellMenus().attachedBars)
		show(bar, menu);
	shellMenus().installed = std::move(menu);
}

ZelMenu ZelApp_getMenu()
{
	return shellMenus().installed;
}

void ZelApp_attachMenuBar(QMenuBar *bar)
{
	shellMenus().attachedBars.emplace_back(bar);
	show(bar, shellMenus().installed);
}
