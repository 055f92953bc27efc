/* The graphics window's drag and drop: files dragged in from other programs (over XDND, as Qt's
 * drag events) are reported to the window's four trigger sets as drag events, with the drag's
 * location in scene coordinates and the files as normalised URLs. A window whose drag-entered set
 * is empty, or a drag without files, is refused and fires nothing. */
#include "library/shell/graphics_window.h"

#include "library/shell/mouse.h"
#include "library/url_normalize.h"
#include "platform/heap/ZelHeap.h"
#include "type/text.h"
#include "type/type.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <map>

ZEL_MODULE_DETAILS(ZelGraphicsWindowDrag,
	"{ \"title\" : \"ZelGraphicsWindowDrag\", \"dependencies\" : [ \"ZelDragEvent\", \"ZelList_ZelUrl\", \"ZelMouse\" ] }")

namespace {

/* The local files among the drag's URLs (text/uri-list), in their order; none when it has none. */
std::optional<QStringList> filesOf(const QMimeData *pasteboard)
{
	QStringList files;
	if (pasteboard && pasteboard->hasUrls())
		for (const QUrl &url : pasteboard->urls())
			if (url.isLocalFile())
				files.append(url.toLocalFile());
	if (files.isEmpty())
		return std::nullopt;
	return files;
}

/* The event holds the only reference to its list while the callbacks run; one that keeps it
 * retains it. */
void fire(ZelTriggerSet<ZelDragEvent> &triggers, ZelDragEvent event)
{
	ZelDragEvent_retain(event);
	triggers.fire(event);
	ZelDragEvent_release(event);
}

}  // namespace

/* Hands the drag events of the view's native window to the window. */
class ZelGraphicsWindowDragForwarder : public QObject
{
public:
	explicit ZelGraphicsWindowDragForwarder(ZelGraphicsWindow *window) : QObject(window), window_(window) {}

	bool eventFilter(QObject *, QEvent *event) override
	{
		switch (event->type())
		{
		case QEvent::DragEnter:
		case QEvent::DragMove:
		case QEvent::Drop:
		{
			const QPointF inView = static_cast<QDropEvent *>(event)->position();
			window_->handleDrag(event, inView + QPointF(window_->centralWidget()->mapTo(window_, QPoint())));
			return true;
		}
		case QEvent::DragLeave: window_->handleDrag(event, QPointF()); return true;
		default: return false;
		}
	}

private:
	ZelGraphicsWindow *window_;
};

/* Also registers the window and its view for dragged files. */
void ZelGraphicsWindow::initDrag()
{
	dragEntered_ = std::make_unique<DragTriggers>();
	dragMovedTo_ = std::make_unique<DragTriggers>();
	dragCompleted_ = std::make_unique<DragTriggers>();
	dragExited_ = std::make_unique<DragTriggers>();
	setAcceptDrops(true);
	view_->installEventFilter(new ZelGraphicsWindowDragForwarder(this));
}

void ZelGraphicsWindow::changeDragCallbacks(bool add, ZelGraphicsWindow_DragTrigger entered,
											ZelGraphicsWindow_DragTrigger movedTo, ZelGraphicsWindow_DragTrigger completed,
											ZelGraphicsWindow_DragTrigger exited)
{
	const auto change = add ? &DragTriggers::addTrigger : &DragTriggers::removeTrigger;
	((*dragEntered_).*change)(entered);
	((*dragMovedTo_).*change)(movedTo);
	((*dragCompleted_).*change)(completed);
	((*dragExited_).*change)(exited);
}

bool ZelGraphicsWindow::makeDragEvent(ZelDragEvent *event, const std::optional<QStringList> &files, QPointF location)
{
	if (dragEntered_->size() == 0 || !files)
		return false;
	ZelList_ZelUrl urls = ZelListCreate_ZelUrl();
	for (const QString &file : *files)
	{
		ZelText text = ZelText_make(file.toUtf8().constData());
		ZelRetain(text);
		ZelListAppendValue_ZelUrl(urls, ZelUrl_normalize(text, false));
		ZelRelease(text);
	}
	bool inside;
	const ZelPoint2d position = ZelMouse_convertWindowToZelCoordinates({location.x(), location.y()}, this, &inside);
	*event = ZelDragEvent_make(position, urls);
	return true;
}

/* Entering, moving and dropping note the drag's files and location (window coordinates, from the
 * bottom left) for its exit, which Qt tells without them. */
void ZelGraphicsWindow::handleDrag(QEvent *event, QPointF position)
{
	static const std::map<QEvent::Type, std::unique_ptr<DragTriggers> ZelGraphicsWindow::*> triggersOf = {
		{QEvent::DragEnter, &ZelGraphicsWindow::dragEntered_},
		{QEvent::DragMove, &ZelGraphicsWindow::dragMovedTo_},
		{QEvent::Drop, &ZelGraphicsWindow::dragCompleted_},
		{QEvent::DragLeave, &ZelGraphicsWindow::dragExited_},
	};
	auto *sender = event->type() == QEvent::DragLeave ? nullptr : static_cast<QDropEvent *>(event);
	if (sender)
	{
		lastDragFiles_ = filesOf(sender->mimeData());
		lastDragLocation_ = QPointF(position.x(), height() - position.y());
	}
	ZelDragEvent dragEvent;
	if (!makeDragEvent(&dragEvent, lastDragFiles_, lastDragLocation_))
	{
		event->ignore();
		return;
	}
	fire(*(this->*triggersOf.at(event->type())), dragEvent);
	if (sender)
	{
		sender->setDropAction(Qt::CopyAction);  // the files are only referred to
		sender->accept();
	}
}

void ZelGraphicsWindow::dragEnterEvent(QDragEnterEvent *event)
{
	handleDrag(event, event->position());
}

void ZelGraphicsWindow::dragMoveEvent(QDragMoveEvent *event)
{
	handleDrag(event, event->position());
}

void ZelGraphicsWindow::dropEvent(QDropEvent *event)
{
	handleDrag(event, event->position());
}

void ZelGraphicsWindow::dragLeaveEvent(QDragLeaveEvent *event)
{
	handleDrag(event, QPointF());
}

extern "C" void ZelWindowReference_addDragCallbacks(ZelWindowReference window, ZelGraphicsWindow_DragTrigger dragEntered,
													 ZelGraphicsWindow_DragTrigger dragMovedTo,
													 ZelGraphicsWindow_DragTrigger dragCompleted,
													 ZelGraphicsWindow_DragTrigger dragExited)
{
	if (window)
		static_cast<ZelGraphicsWindow *>(window)->changeDragCallbacks(true, dragEntered, dragMovedTo, dragCompleted, dragExited);
}

extern "C" void ZelWindowReference_removeDragCallbacks(ZelWindowReference window, ZelGraphicsWindow_DragTrigger dragEntered,
														ZelGraphicsWindow_DragTrigger dragMovedTo,
														ZelGraphicsWindow_DragTrigger dragCompleted,
														ZelGraphicsWindow_DragTrigger dragExited)
{
	if (window)
		static_cast<ZelGraphicsWindow *>(window)->changeDragCallbacks(false, dragEntered, dragMovedTo, dragCompleted, dragExited);
}
