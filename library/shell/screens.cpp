/* The toolkit's side of the screen mirror: whenever a screen comes, goes or changes, or the focus
 * moves to a window on another screen, the GUI thread stores the realized screens afresh. Screens
 * are described in the coordinates of the screen type: frame origins with y up from the bottom of
 * the primary screen, sizes in points, and dots per inch of points times the pixel ratio. */
#include "library/shell/shell.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <string>
#include <vector>

namespace {

/* A display's identifier: the same output name gives the same number in every run. FNV-1a, kept
 * positive and clear of -1 (no identifier) and 0 (no screen). */
ZelInteger identifierFor(const QString &outputName)
{
	uint64_t hash = 14695981039346656037ull;
	for (char byte : outputName.toUtf8())
		hash = (hash ^ uint8_t(byte)) * 1099511628211ull;
	return ZelInteger(hash & 0x7fffffff) | 1;
}

void storeScreens()
{
	const QList<QScreen *> screens = QGuiApplication::screens();
	const QRect primary = screens.isEmpty() ? QRect() : screens.first()->geometry();
	QWindow *focus = QGuiApplication::focusWindow();
	QScreen *active = focus ? focus->screen() : nullptr;

	std::vector<std::string> names;
	names.reserve(screens.size());
	std::vector<ZelScreen> realized;
	size_t activeIndex = 0;
	for (QScreen *screen : screens)
	{
		if (screen == active)
			activeIndex = realized.size();
		const QRect frame = screen->geometry();
		const qreal ratio = screen->devicePixelRatio();
		names.push_back(screen->model().toStdString());
		ZelScreen s = {};
		s.type = ZelScreenType_MatchId;
		s.id = identifierFor(screen->name());
		s.name = names.back().c_str();
		s.isRealized = true;
		s.topLeft = {float(frame.x() - primary.x()), float(primary.y() + primary.height() - frame.y() - frame.height())};
		s.width = frame.width();
		s.height = frame.height();
		s.dpiHorizontal = ZelInteger(screen->logicalDotsPerInchX() * ratio);
		s.dpiVertical = ZelInteger(screen->logicalDotsPerInchY() * ratio);
		realized.push_back(s);
	}
	ZelScreen_setAttached(realized.data(), realized.size(), activeIndex);
}

void watchScreen(QScreen *screen)
{
	QObject::connect(screen, &QScreen::geometryChanged, storeScreens);
	QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, storeScreens);
}

}  // namespace

void ZelShell::startScreenMirror()
{
	for (QScreen *screen : QGuiApplication::screens())
		watchScreen(screen);
	auto *app = static_cast<QGuiApplication *>(QCoreApplication::instance());
	QObject::connect(app, &QGuiApplication::screenAdded, [](QScreen *screen) {
		watchScreen(screen);
		storeScreens();
	});
	// Qt may still list a screen while it tells of its removal: store once that is over.
	QObject::connect(app, &QGuiApplication::screenRemoved, app, storeScreens, Qt::QueuedConnection);
	QObject::connect(app, &QGuiApplication::primaryScreenChanged, storeScreens);
	// The focused window's screen is the active one, also after the window moves to another.
	static QMetaObject::Connection focusMoves;
	QObject::connect(app, &QGuiApplication::focusWindowChanged, [](QWindow *focus) {
		QObject::disconnect(focusMoves);
		if (focus)
			focusMoves = QObject::connect(focus, &QWindow::screenChanged, storeScreens);
		storeScreens();
	});
	storeScreens();
}

QScreen *ZelScreen_getQScreen(ZelScreen request)
{
	ZelScreen realized;
	if (!ZelScreen_realize(request, &realized))
		return nullptr;
	ZelScreen_retain(realized);
	QScreen *found = nullptr;
	for (QScreen *screen : QGuiApplication::screens())
		if (identifierFor(screen->name()) == realized.id)
		{
			found = screen;
			break;
		}
	ZelScreen_release(realized);
	return found;
}
