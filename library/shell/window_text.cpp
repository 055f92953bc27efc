/* The text console window. Its text view never edits the text by itself (it is read-only to the
 * toolkit): every edit the user makes (a typed key, Return, a paste, an input method's committed
 * text) comes to one gate, which allows only edits at the end of the text and fires the typing
 * triggers before the edit is applied. Window work runs on the main thread. */
#include "library/shell/window_text.h"

#include "library/shell/shell.h"
#include "platform/heap/ZelHeap.h"
#include "type/type.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cstdlib>
#include <string>

ZEL_MODULE_DETAILS(ZelWindowTextInternal,
				   "{ \"title\" : \"ZelWindowTextInternal\", \"dependencies\" : [ \"Qt6Widgets\", \"ZelApp\", \"ZelWindow\" ] }")

namespace {

constexpr Qt::WindowFlags consoleFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
										Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;  // no close button
constexpr QSize windowSize(400, 600);

bool isNewline(QChar c)
{
	const char16_t u = c.unicode();
	return (u >= 0x0a && u <= 0x0d) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isWhitespaceOrNewline(QChar c)
{
	return c == u'\t' || c.category() == QChar::Separator_Space || isNewline(c);
}

ZelText textOf(const QChar *units, qsizetype count)
{
	return ZelText_makeFromUtf16(reinterpret_cast<const uint16_t *>(units), size_t(count));
}

/* The text after the last character of a set, when there is any. */
void fireLastRun(ZelWindowText_Trigger trigger, const QString &text, bool (*isInSet)(QChar))
{
	qsizetype start = text.size();
	while (start > 0 && !isInSet(text[start - 1]))
		--start;
	if (trigger && start < text.size())
		trigger(textOf(text.constData() + start, text.size() - start));
}

class ZelWindowTextInternal;

/* The text view: hands each edit the user makes to its window's gate. */
class TextView : public QPlainTextEdit
{
public:
	explicit TextView(ZelWindowTextInternal *window);

protected:
	void keyPressEvent(QKeyEvent *event) override;
	void inputMethodEvent(QInputMethodEvent *event) override;
	QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
	bool focusNextPrevChild(bool) override { return false; }  // Tab is typed

private:
	void edit(const QString &replacement);
	void showComposedText(const QString &composed);

	ZelWindowTextInternal *window_;
	QTextBlock composedTextBlock_;
};

class ZelWindowTextInternal : public QMainWindow
{
public:
	ZelWindowTextInternal();
	~ZelWindowTextInternal() override { resignMainWindow(); }

	/* Whether the user's edit replacing the text from `location` on may go ahead; fires the
	 * triggers for what it adds. */
	bool shouldChangeText(qsizetype location, const QString &replacement);
	void enableTriggers(ZelWindowText_Trigger typedLine, ZelWindowText_Trigger typedWord, ZelWindowText_Trigger typedCharacter);
	void disableTriggers();
	void appendLine(const char *utf8);
	void closeWindow();

protected:
	bool event(QEvent *event) override;
	void closeEvent(QCloseEvent *event) override;

private:
	void becomeMainWindow();
	void resignMainWindow();
	void copyText();
	void selectAllText();

	bool triggersEnabled_ = false;
	ZelWindowText_Trigger typedLine_ = nullptr, typedWord_ = nullptr, typedCharacter_ = nullptr;
	ZelMenu oldMenu_;
	bool isMain_ = false;
	bool isClosing_ = false;
	TextView *textView_ = nullptr;
	QFont textFont_;
	QPointer<QAction> editCopyMenuItem_;  // of the Edit menu installed while main
};

TextView::TextView(ZelWindowTextInternal *window) : window_(window)
{
	setReadOnly(true);
	setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
	setAttribute(Qt::WA_InputMethodEnabled);
	setUndoRedoEnabled(false);
	setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
	setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TextView::keyPressEvent(QKeyEvent *event)
{
	const QString text = event->text();
	const bool isCommand = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
	if (event->matches(QKeySequence::Paste))
		edit(QGuiApplication::clipboard()->text());
	else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isCommand)
		edit(QStringLiteral("\n"));
	else if (!text.isEmpty() && (text[0].isPrint() || text[0] == u'\t'))
		edit(text);
	else
	{
		QPlainTextEdit::keyPressEvent(event);  // moving, selecting, copying
		return;
	}
	event->accept();
}

/* Only committed text edits; the text still being composed is shown, not part of the text. */
void TextView::inputMethodEvent(QInputMethodEvent *event)
{
	if (!event->commitString().isEmpty())
		edit(event->commitString());
	showComposedText(event->preeditString());
	event->accept();
}

/* At the end of the text, where it would go in, and nowhere else. */
void TextView::showComposedText(const QString &composed)
{
	if (composedTextBlock_.isValid() && composedTextBlock_.layout())
	{
		composedTextBlock_.layout()->setPreeditArea(-1, QString());
		document()->markContentsDirty(composedTextBlock_.position(), composedTextBlock_.length());
	}
	composedTextBlock_ = QTextBlock();
	if (composed.isEmpty() || textCursor().selectionStart() != document()->characterCount() - 1)
		return;
	composedTextBlock_ = document()->lastBlock();
	composedTextBlock_.layout()->setPreeditArea(composedTextBlock_.length() - 1, composed);
	document()->markContentsDirty(composedTextBlock_.position(), composedTextBlock_.length());
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
	return query == Qt::ImEnabled ? QVariant(true) : QPlainTextEdit::inputMethodQuery(query);
}

/* The edit replaces the selection, or goes in at the insertion point. */
void TextView::edit(const QString &replacement)
{
	QTextCursor cursor = textCursor();
	if (!window_->shouldChangeText(cursor.selectionStart(), replacement))
		return;
	cursor.insertText(replacement);
	setTextCursor(cursor);
	ensureCursorVisible();
}

ZelWindowTextInternal::ZelWindowTextInternal() : QMainWindow(nullptr, consoleFlags)
{
	ZelApp_attachMenuBar(menuBar());
	char *name = ZelApp_getName();
	setWindowTitle(QString::fromUtf8(name));
	free(name);
	resize(windowSize);
	if (QScreen *primary = QGuiApplication::primaryScreen())
		move(primary->geometry().topLeft());

	textFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
	textFont_.setPointSizeF(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF());
	textView_ = new TextView(this);
	textView_->setFont(textFont_);
	setCentralWidget(textView_);
	connect(textView_, &QPlainTextEdit::copyAvailable, this, [this](bool hasSelection) {
		if (editCopyMenuItem_)
			editCopyMenuItem_->setEnabled(hasSelection);
	});
}

bool ZelWindowTextInternal::shouldChangeText(qsizetype location, const QString &replacement)
{
	// Block separators read as U+2029, so the text keeps its length and every character typed.
	const QString current = textView_->document()->toRawText();
	if (location != current.size())
		return false;  // earlier lines are never changed
	if (!triggersEnabled_ || replacement.isEmpty())
		return true;
	// Judged against the text as it was before the edit: the word or line just completed,
	// without the character that completed it.
	for (const QChar &c : replacement)
	{
		if (typedCharacter_)
			typedCharacter_(textOf(&c, 1));
		if (isWhitespaceOrNewline(c))
			fireLastRun(typedWord_, current, isWhitespaceOrNewline);
		if (isNewline(c))
			fireLastRun(typedLine_, current, isNewline);
	}
	return true;
}

void ZelWindowTextInternal::enableTriggers(ZelWindowText_Trigger typedLine, ZelWindowText_Trigger typedWord,
										   ZelWindowText_Trigger typedCharacter)
{
	typedLine_ = typedLine;
	typedWord_ = typedWord;
	typedCharacter_ = typedCharacter;
	triggersEnabled_ = true;
}

void ZelWindowTextInternal::disableTriggers()
{
	triggersEnabled_ = false;
	typedLine_ = typedWord_ = typedCharacter_ = nullptr;
}

/* The view follows the end only when it showed the end before. */
void ZelWindowTextInternal::appendLine(const char *utf8)
{
	QScrollBar *scroller = textView_->verticalScrollBar();
	const bool showsEnd = scroller->value() >= scroller->maximum();
	QTextCursor end(textView_->document());
	end.movePosition(QTextCursor::End);
	QTextCharFormat format;
	format.setFont(textFont_);
	end.insertText(QString::fromUtf8(utf8) + u'\n', format);
	if (showsEnd)
		scroller->setValue(scroller->maximum());
}

bool ZelWindowTextInternal::event(QEvent *event)
{
	if (event->type() == QEvent::ActivationChange)
	{
		if (isActiveWindow())
			becomeMainWindow();
		else
			resignMainWindow();
	}
	return QMainWindow::event(event);
}

void ZelWindowTextInternal::becomeMainWindow()
{
	if (isMain_)
		return;
	isMain_ = true;
	auto *edit = new QMenu("Edit");
	editCopyMenuItem_ = edit->addAction("Copy");
	editCopyMenuItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
	editCopyMenuItem_->setEnabled(textView_->textCursor().hasSelection());
	connect(editCopyMenuItem_, &QAction::triggered, this, [this] { copyText(); });
	QAction *selectAll = edit->addAction("Select All");
	selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
	connect(selectAll, &QAction::triggered, this, [this] { selectAllText(); });
	oldMenu_ = ZelApp_setMenuItems({edit});
}

void ZelWindowTextInternal::resignMainWindow()
{
	if (!isMain_)
		return;
	isMain_ = false;
	ZelApp_setMenu(std::move(oldMenu_));
	oldMenu_.reset();
}

void ZelWindowTextInternal::copyText()
{
	if (textView_->textCursor().hasSelection())
		textView_->copy();
}

void ZelWindowTextInternal::selectAllText()
{
	textView_->selectAll();
}

void ZelWindowTextInternal::closeEvent(QCloseEvent *event)
{
	// Without a close button, only the window's owner closes it.
	if (!isClosing_)
		event->ignore();
}

void ZelWindowTextInternal::closeWindow()
{
	resignMainWindow();
	isClosing_ = true;
	close();
	isClosing_ = false;
}

ZelWindowTextInternal *windowOf(ZelWindowText window)
{
	return static_cast<ZelWindowTextInternal *>(window);
}

}  // namespace

extern "C" {

ZelWindowText ZelWindowText_make(void)
{
	ZelApp_init();
	ZelWindowTextInternal *window = nullptr;
	ZelApp_executeOnMainThread([&window] {
		if (!ZelApp_hasApplication())
			return;
		window = new ZelWindowTextInternal;
		window->show();
		window->raise();
		window->activateWindow();
	});
	if (window)
		ZelRegisterF(window, ZelWindowText_destroy, "ZelWindowTextInternal", __LINE__, "ZelWindowText_make", "window");
	return window;
}

void ZelWindowText_enableTriggers(ZelWindowText window, ZelWindowText_Trigger typedLine, ZelWindowText_Trigger typedWord,
								  ZelWindowText_Trigger typedCharacter)
{
	if (window)
		ZelApp_executeOnMainThread([=] { windowOf(window)->enableTriggers(typedLine, typedWord, typedCharacter); });
}

void ZelWindowText_disableTriggers(ZelWindowText window)
{
	if (window)
		ZelApp_executeOnMainThread([=] { windowOf(window)->disableTriggers(); });
}

void ZelWindowText_appendLine(ZelWindowText window, const char *text)
{
	if (!window || !text)
		return;
	// The queued work keeps the window alive and owns its copy of the text.
	ZelRetain(window);
	ZelQueue_async(ZelQueue_getMain(), [window, line = std::string(text)] {
		windowOf(window)->appendLine(line.c_str());
		ZelRelease(window);
	});
}

void ZelWindowText_close(ZelWindowText window)
{
	if (window)
		ZelApp_executeOnMainThread([=] { windowOf(window)->closeWindow(); });
}

void ZelWindowText_destroy(ZelWindowText window)
{
	if (window)
		ZelApp_executeOnMainThread([=] { delete windowOf(window); });
}
}
