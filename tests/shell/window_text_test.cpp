/* The text console window under its own X server, driven with xdotool as a user would: typed keys,
 * a paste, an input method's text and keys typed into an earlier line against the three typing
 * triggers; lines appended from other threads against where the view is scrolled; the Edit menu
 * while it is the main window and the menu restored after, also as the main window changes from
 * one window to another. */
#include "shell_test.h"

#include "library/shell/window_text.h"
#include "platform/heap/ZelHeap.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

/* What the triggers received, in order, and whether each ran on the main thread. */
struct Typed
{
	std::vector<std::string> lines, words, characters;
	int offMainThread = 0;
};
Typed typed;

void record(std::vector<std::string> &into, ZelText text)
{
	ZelRetain(text);
	into.emplace_back(text);
	ZelRelease(text);
	typed.offMainThread += !ZelApp_isMainThread();
}
void typedLine(ZelText text) { record(typed.lines, text); }
void typedWord(ZelText text) { record(typed.words, text); }
void typedCharacter(ZelText text) { record(typed.characters, text); }

using Texts = std::vector<std::string>;

class WindowTextTest : public testing::Test
{
protected:
	static void SetUpTestSuite() { startApplication(); }

	void SetUp() override
	{
		typed = {};
		console = make();
		ASSERT_NE(console, nullptr);
	}

	void TearDown() override { end(console); }

	static ZelWindowText make()
	{
		ZelWindowText window = nullptr;
		runInBackground([&] {
			window = ZelWindowText_make();
			ZelRetain(window);
		});
		if (window)
		{
			EXPECT_TRUE(pumpUntil([&] { return mainWindow(window)->isActiveWindow(); }));
		}
		return window;
	}

	static void end(ZelWindowText window)
	{
		runInBackground([&] {
			ZelWindowText_close(window);
			ZelRelease(window);
		});
	}

	static QMainWindow *mainWindow(ZelWindowText window) { return static_cast<QMainWindow *>(window); }
	QPlainTextEdit *view() const { return mainWindow(console)->findChild<QPlainTextEdit *>(); }
	QString text() const { return view()->toPlainText(); }

	void enableTriggers()
	{
		runInBackground([&] { ZelWindowText_enableTriggers(console, typedLine, typedWord, typedCharacter); });
	}
	/* Runs a command (xdotool) while the main thread keeps handling events. */
	static void run(const std::string &command)
	{
		runInBackground([&] { ASSERT_EQ(system(command.c_str()), 0) << command; });
	}
	void appendLines(int first, int count)
	{
		runInBackground([&] {
			for (int i = first; i < first + count; ++i)
				ZelWindowText_appendLine(console, ("line " + std::to_string(i)).c_str());
		});
		const QString last = QString("line %1\n").arg(first + count - 1);
		ASSERT_TRUE(pumpUntil([&] { return text().endsWith(last); }));
	}
	/* The installed main menu's menu of that title, or null. */
	static QMenu *installedMenu(const QString &title)
	{
		for (QMenu *menu : ZelApp_getMenu()->menus())
			if (menu->title() == title)
				return menu;
		return nullptr;
	}

	ZelWindowText console = nullptr;
};

TEST_F(WindowTextTest, OpensAsAMonospacedTextViewInAScrollViewWithoutACloseButton)
{
	QMainWindow *window = mainWindow(console);
	char *name = ZelApp_getName();
	EXPECT_EQ(window->windowTitle(), QString::fromUtf8(name));
	free(name);
	EXPECT_EQ(window->size(), QSize(400, 600));
	EXPECT_EQ(window->pos(), QPoint(0, 0));
	EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
	EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
	EXPECT_TRUE(QFontInfo(view()->font()).fixedPitch());
	EXPECT_EQ(view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
	EXPECT_TRUE(view()->isVisible());

	// The window's manager asking it to close is refused; only its owner closes it.
	EXPECT_FALSE(window->close());
	EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowTextTest, TypingFiresEachCharacterAndTheWordsAndLinesItCompletes)
{
	enableTriggers();
	run("xdotool key a b space c d Return");
	ASSERT_TRUE(pumpUntil([&] { return typed.characters.size() == 6; }));
	EXPECT_EQ(typed.characters, (Texts{"a", "b", " ", "c", "d", "\n"}));
	EXPECT_EQ(typed.words, (Texts{"ab", "cd"}));
	EXPECT_EQ(typed.lines, (Texts{"ab cd"}));
	EXPECT_EQ(typed.offMainThread, 0);
	EXPECT_EQ(text(), "ab cd\n");

	// A second whitespace completes no word, an empty line no line; nothing fires once disabled.
	run("xdotool key space Tab Return");
	ASSERT_TRUE(pumpUntil([&] { return typed.characters.size() == 9; }));
	EXPECT_EQ(typed.words, (Texts{"ab", "cd"}));
	EXPECT_EQ(typed.lines, (Texts{"ab cd", " \t"}));
	runInBackground([&] { ZelWindowText_disableTriggers(console); });
	run("xdotool key e f Return");
	ASSERT_TRUE(pumpUntil([&] { return text().endsWith("ef\n"); }));
	EXPECT_EQ(typed.characters.size(), 9u);
}

TEST_F(WindowTextTest, APasteAtTheEndFiresPerUtf16UnitJudgedAgainstTheTextBeforeIt)
{
	appendLines(1, 1);
	enableTriggers();
	run("xdotool key a b");
	ASSERT_TRUE(pumpUntil([&] { return text() == "line 1\nab"; }));
	const QString pasted = QString::fromUtf8("x y\n\xF0\x9F\x99\x82");  // the last character is two units
	QGuiApplication::clipboard()->setText(pasted);
	typed = {};
	run("xdotool key ctrl+v");
	ASSERT_TRUE(pumpUntil([&] { return text() == "line 1\nab" + pasted; }));
	ASSERT_EQ(typed.characters.size(), 6u);
	EXPECT_EQ(Texts(typed.characters.begin(), typed.characters.begin() + 4), (Texts{"x", " ", "y", "\n"}));
	EXPECT_EQ(typed.words, (Texts{"ab", "ab"}));
	EXPECT_EQ(typed.lines, (Texts{"ab"}));
}

TEST_F(WindowTextTest, AnInputMethodsTextShowsAtTheEndAndFiresOnceCommitted)
{
	enableTriggers();
	const auto send = [&](const QString &composed, const QString &committed) {
		QInputMethodEvent event(composed, {});
		event.setCommitString(committed);
		QCoreApplication::sendEvent(view(), &event);
	};
	const auto composedText = [&] { return view()->document()->lastBlock().layout()->preeditAreaText(); };
	send("ni", "");
	EXPECT_EQ(composedText(), "ni");
	EXPECT_EQ(text(), "");
	EXPECT_TRUE(typed.characters.empty());
	send("", QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD"));
	send("", " ");
	EXPECT_EQ(composedText(), "");
	EXPECT_EQ(text(), QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD "));
	EXPECT_EQ(typed.characters, (Texts{"\xE4\xBD\xA0", "\xE5\xA5\xBD", " "}));
	EXPECT_EQ(typed.words, (Texts{"\xE4\xBD\xA0\xE5\xA5\xBD"}));

	// Composing in an earlier place shows nothing and commits nothing.
	view()->moveCursor(QTextCursor::Start);
	send("x", "");
	EXPECT_EQ(composedText(), "");
	send("", "x");
	EXPECT_EQ(text(), QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD "));
	EXPECT_EQ(typed.characters.size(), 3u);
}

TEST_F(WindowTextTest, TypingAnywhereButAtTheEndChangesNothing)
{
	appendLines(1, 2);
	enableTriggers();
	const QString before = text();
	// Into the first line, a key and a deletion; then the same at the end of a selection there.
	const QPoint firstLine = view()->viewport()->mapToGlobal(QPoint(4, view()->fontMetrics().height() / 2));
	run("xdotool mousemove " + std::to_string(firstLine.x()) + " " + std::to_string(firstLine.y()) + " click 1");
	ASSERT_TRUE(pumpUntil([&] { return view()->textCursor().position() == 0; }));
	run("xdotool key z BackSpace Delete Return shift+End x");
	run("xdotool key ctrl+End shift+Left z BackSpace");

	// Back at the end typing goes on as before (so the keys before it have all been handled).
	run("xdotool key ctrl+End q");
	ASSERT_TRUE(pumpUntil([&] { return text() == before + "q"; }));
	EXPECT_EQ(typed.characters, (Texts{"q"}));
}

TEST_F(WindowTextTest, AppendedLinesKeepTheEndInViewOnlyWhenItWasInView)
{
	QScrollBar *scroller = view()->verticalScrollBar();
	appendLines(1, 200);  // in the order of the calls
	const QStringList lines = text().split('\n');
	ASSERT_EQ(lines.size(), 201);
	for (int i = 0; i < 200; ++i)
		ASSERT_EQ(lines[i], QString("line %1").arg(i + 1));
	ASSERT_GT(scroller->maximum(), 0);
	EXPECT_EQ(scroller->value(), scroller->maximum());

	scroller->setValue(10);  // as the user scrolls up
	const int maximum = scroller->maximum();
	appendLines(201, 20);
	EXPECT_GT(scroller->maximum(), maximum);
	EXPECT_EQ(scroller->value(), 10);

	scroller->setValue(scroller->maximum());
	appendLines(221, 20);
	EXPECT_EQ(scroller->value(), scroller->maximum());
	const QRect lastLine = view()->cursorRect(QTextCursor(view()->document()->lastBlock()));
	EXPECT_TRUE(view()->viewport()->rect().contains(lastLine.center()));
}

TEST_F(WindowTextTest, TheEditMenuCopiesOnlyASelectionAndGoesWithTheWindow)
{
	end(console);
	ZelMenu before = ZelApp_getMenu();
	EXPECT_EQ(before->menus().size(), 1);  // the application menu alone
	console = make();
	ZelWindowText other = make();
	QMenu *edit = installedMenu("Edit");
	ASSERT_NE(edit, nullptr);
	ASSERT_EQ(edit->actions().size(), 2);
	QAction *copy = edit->actions()[0], *selectAll = edit->actions()[1];
	EXPECT_EQ(copy->text(), "Copy");
	EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+C"));
	EXPECT_EQ(selectAll->text(), "Select All");
	EXPECT_EQ(selectAll->shortcut(), QKeySequence("Ctrl+A"));
	EXPECT_FALSE(copy->isEnabled());

	// The context menu offers no cutting or pasting.
	const QPoint inside = mainWindow(other)->findChild<QPlainTextEdit *>()->viewport()->mapToGlobal(QPoint(20, 20));
	run("xdotool mousemove " + std::to_string(inside.x()) + " " + std::to_string(inside.y()) + " click 3");
	ASSERT_TRUE(pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
	QStringList items;
	for (QAction *item : QApplication::activePopupWidget()->actions())
		items << item->text();
	EXPECT_FALSE(items.filter("Cu&t").size() + items.filter("&Paste").size()) << items.join(", ").toStdString();
	EXPECT_EQ(items.filter("&Copy").size(), 1);
	QApplication::activePopupWidget()->close();

	runInBackground([&] { ZelWindowText_appendLine(other, "copied"); });
	ASSERT_TRUE(pumpUntil([&] { return mainWindow(other)->findChild<QPlainTextEdit *>()->toPlainText() == "copied\n"; }));
	mainWindow(other)->activateWindow();
	ASSERT_TRUE(pumpUntil([&] { return mainWindow(other)->isActiveWindow() && installedMenu("Edit"); }));
	copy = installedMenu("Edit")->actions()[0];
	QGuiApplication::clipboard()->setText("untouched");
	copy->trigger();
	EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
	run("xdotool key ctrl+a");
	ASSERT_TRUE(pumpUntil([&] { return copy->isEnabled(); }));
	copy->trigger();
	EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied\n");

	// Main again, the first window shows its own menu; closed, it puts back the one it replaced.
	mainWindow(console)->activateWindow();
	ASSERT_TRUE(pumpUntil([&] { return mainWindow(console)->isActiveWindow(); }));
	ASSERT_TRUE(pumpUntil([&] { return installedMenu("Edit") != nullptr; }));
	EXPECT_FALSE(installedMenu("Edit")->actions()[0]->isEnabled());
	end(other);
	end(console);
	EXPECT_EQ(ZelApp_getMenu(), before);
	console = make();
}

}  // namespace
