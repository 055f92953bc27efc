/* The About panel: the application's name and the licence texts beside the program, each under a
 * heading, shown as text (so an address written <https://...> stays visible). */
#include "shell_test.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTextBrowser>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

/* A folder of its own under the system's temporary folder, removed afterwards. */
struct LicenseFolder
{
	LicenseFolder()
	{
		// mkdtemp overwrites the six X's in place with a unique suffix, so this must be a writable
		// array and not a pointer to a literal.
		char pattern[] = "/tmp/zel-licenses-XXXXXX";
		path = mkdtemp(pattern);
	}
	~LicenseFolder() { fs::remove_all(path); }
	// The temporary stream is closed at the end of the statement, so the text is on disk before a
	// test reads the folder.
	void write(const std::string &name, const std::string &text) const { std::ofstream(path / name) << text; }
	fs::path path;
};

QDialog *aboutPanel()
{
	// Qt lists hidden top-level widgets too, so a dismissed panel that still exists is passed over
	// by the visibility check.
	for (QWidget *widget : QApplication::topLevelWidgets())
		if (widget->objectName() == "ZelAboutPanel" && widget->isVisible())
			return static_cast<QDialog *>(widget);
	return nullptr;
}

void closeAboutPanel()
{
	if (QDialog *panel = aboutPanel())
		panel->accept();
	// A failed ASSERT returns from this helper only; the calling test goes on.
	ASSERT_TRUE(pumpUntil([] { return aboutPanel() == nullptr; }));
}

TEST(ShellAboutPanel, ShowsTheNameAndEachLicenceAsText)
{
	startApplication();
	// A panel left open by an earlier test would otherwise be found in place of the one opened
	// below.
	closeAboutPanel();
	LicenseFolder folder;
	folder.write("Example.txt", "Terms at <https://example.org/terms> & <b>more</b>.\n");
	folder.write("zlib1g", "zlib licence text\n");
	folder.write(".hidden", "secret");
	fs::create_directory(folder.path / "subfolder");

	ZelShell::showAboutPanel(folder.path);
	QDialog *panel = aboutPanel();
	ASSERT_NE(panel, nullptr);
	const QString name = QCoreApplication::applicationName();
	EXPECT_EQ(panel->windowTitle(), "About " + name);
	EXPECT_EQ(panel->findChild<QLabel *>("name")->text(), "<b>" + name + "</b>");

	QTextBrowser *credits = panel->findChild<QTextBrowser *>("credits");
	ASSERT_NE(credits, nullptr);
	const QString text = credits->toPlainText();
	EXPECT_TRUE(text.startsWith("This composition may include software licensed under the following terms:")) << text.toStdString();
	// The newlines on both sides require a heading line of its own without the extension:
	// "Example.txt" gives "Example".
	EXPECT_TRUE(text.contains("\nExample\n")) << text.toStdString();
	// toPlainText drops tags and decodes entities, so the brackets and the literal <b> survive
	// only if the licence was escaped.
	EXPECT_TRUE(text.contains("Terms at <https://example.org/terms> & <b>more</b>.")) << text.toStdString();
	EXPECT_TRUE(text.contains("\nzlib1g\n")) << text.toStdString();
	EXPECT_TRUE(text.contains("zlib licence text"));
	EXPECT_FALSE(text.contains("secret"));
	EXPECT_FALSE(text.contains("subfolder"));
	EXPECT_FALSE(text.contains("No license information"));

	ZelShell::showAboutPanel(folder.path);  // one panel at a time
	int panels = 0;
	for (QWidget *widget : QApplication::topLevelWidgets())
		panels += widget->objectName() == "ZelAboutPanel";
	// Hidden panels count here, unlike in aboutPanel(), so the second call may not leave an old
	// one behind.
	EXPECT_EQ(panels, 1);
	closeAboutPanel();
}

TEST(ShellAboutPanel, WithoutLicencesItSaysSo)
{
	LicenseFolder empty;
	LicenseFolder hiddenOnly;
	hiddenOnly.write(".gitkeep", "");
	// No path, a missing folder, an empty one and one with only a dot file must all give the same
	// notice.
	for (const std::string &folder : {std::string(), std::string("/nonexistent/licenses"), empty.path.string(),
									  hiddenOnly.path.string()})
	{
		const QString credits = ZelShell::licenseCredits(folder);
		EXPECT_TRUE(credits.endsWith("<p>(No license information found.)</p>")) << folder;
		EXPECT_FALSE(credits.contains("<h2>")) << folder;
	}
}

TEST(ShellAboutPanel, TheAboutItemOpensThePanel)
{
	startApplication();
	closeAboutPanel();
	ZelApp_getMenu()->menus().first()->actions().first()->trigger();
	// Looked up without pumping events, so the trigger must show the panel before it returns.
	QDialog *panel = aboutPanel();
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(panel->windowTitle(), "About " + QCoreApplication::applicationName());
	closeAboutPanel();
}

}  // namespace
