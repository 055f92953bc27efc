/* The graphics window: a main window whose content is the graphics view, with the File and View
 * menus while it is the main window, the composition's two triggers (showed window, requested
 * frame), the window properties, aspect-ratio locking, full screen (the system's or kiosk) and movie
 * recording. Its address is its window reference and its window-functions handle, counted by the
 * heap. */
#ifndef ZEL_LIBRARY_SHELL_GRAPHICS_WINDOW_H
#define ZEL_LIBRARY_SHELL_GRAPHICS_WINDOW_H

#include "library/shell/graphics_view.h"
#include "library/shell/shell.h"
#include "library/shell/trigger_set.h"
#include "type/drag_event.h"
#include "library/shell/window_recorder.h"
#include "type/list/list.h"
#include "type/window_reference.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

typedef void (*ZelGraphicsWindow_ShowedWindowTrigger)(ZelWindowReference window);
typedef void (*ZelGraphicsWindow_DragTrigger)(ZelDragEvent event);

/* Count 1, made before main: one programmatic transition into or out of the system's full-screen
 * mode at a time, across all windows. */
extern "C" ZelSemaphore ZelGraphicsWindow_fullScreenTransitionSemaphore;

class ZelGraphicsWindow : public QMainWindow, public ZelRecordingWindow
{
public:
	/* GUI thread: a 1024 x 768-point content at the main screen's origin, titled with the
	 * application's name; the view's creation runs the init callback. */
	explicit ZelGraphicsWindow(const ZelGraphicsViewCallbacks &callbacks);
	~ZelGraphicsWindow() override;

	ZelGraphicsView *view() const { return view_; }

	/* Any thread. */
	void scheduleRedraw();
	/* The caller's thread: fires showedWindow once at once, then starts the frame clock. */
	void enableTriggers(ZelGraphicsWindow_ShowedWindowTrigger showedWindow, ZelDisplayRefresh_RequestedFrameTrigger requestedFrame);
	/* Returns once the clock has stopped; forgets both triggers. */
	void disableTriggers();
	/* The content's size in points as last recorded, and the backing scale factor. */
	void contentSize(double &width, double &height, float &backingScaleFactor) const;
	bool isMainMirror() const { return isMain_; }
	bool isFullScreenMirror() const { return isFullScreenMirror_; }

	/* GUI thread. */
	bool isFullScreen() const;
	void setTitle(const QString &title);
	void setProperties(ZelList_ZelWindowProperty properties);
	void setAspectRatio(unsigned int width, unsigned int height);
	void unlockAspectRatio();
	void setFullScreen(bool wanted, QScreen *screen);
	void toggleFullScreen();
	/* Recording: the File menu's item starts a movie of the content or stops it; stopping leaves
	 * full screen and asks where to save the movie. */
	void toggleRecording();
	void stopRecording() override;
	bool isRecording() const { return recorder_ != nullptr; }
	/* Whether a transition this window asked the system for has started and not yet ended. */
	bool isTransitioningFullScreen() const { return programmaticallyTransitioningFullScreen_; }
	/* The view stops presenting, the menus are restored and the window leaves the screen; the
	 * object lives on until its last release. */
	void closeWindow();
	bool isClosed() const { return isClosed_; }
	QSize aspectRatio() const { return QSize(int(aspectWidth_), int(aspectHeight_)); }
	/* Drag and drop of files (graphics_window_drag.cpp); any thread. Adds (or removes) one
	 * listener to (from) each of the entered, moved-to, completed and exited sets. */
	void changeDragCallbacks(bool add, ZelGraphicsWindow_DragTrigger entered, ZelGraphicsWindow_DragTrigger movedTo,
							 ZelGraphicsWindow_DragTrigger completed, ZelGraphicsWindow_DragTrigger exited);

protected:
	bool event(QEvent *event) override;
	bool eventFilter(QObject *watched, QEvent *event) override;
	void timerEvent(QTimerEvent *event) override;
	void keyPressEvent(QKeyEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;
	void moveEvent(QMoveEvent *event) override;
	void closeEvent(QCloseEvent *event) override;
	void dragEnterEvent(QDragEnterEvent *event) override;
	void dragMoveEvent(QDragMoveEvent *event) override;
	void dragLeaveEvent(QDragLeaveEvent *event) override;
	void dropEvent(QDropEvent *event) override;

private:
	void becomeMainWindow();
	void resignMainWindow();
	void fireShowedWindow();
	/* The content: the view's rectangle in global coordinates, points. */
	QRect contentRect() const;
	void setContentRect(const QRect &content);
	QMargins contentMargins() const;
	void applyResizable();
	void updateViewState();
	void recordContentRect();
	/* Full screen. */
	void setFullScreenPresentation(bool isFullScreen);
	void finishFullScreenTransition();
	void requestSystemTransition(bool enter);
	void systemFullScreenChanged(bool isFullScreen);
	void settleSystemFullScreen();
	void endSystemTransition();
	void setFullScreenProperty(const ZelWindowProperty &property);
	void keepPixelSize(float oldScale, float newScale);
	/* Drag and drop: XDND reaches the view's native window, or the window's own outside it. */
	friend class ZelGraphicsWindowDragForwarder;
	void initDrag();
	bool makeDragEvent(ZelDragEvent *event, const std::optional<QStringList> &files, QPointF location);
	/* `position` in the window's Qt coordinates; the event is accepted or ignored. */
	void handleDrag(QEvent *event, QPointF position);

	using DragTriggers = ZelTriggerSet<ZelDragEvent>;
	std::unique_ptr<DragTriggers> dragEntered_, dragMovedTo_, dragCompleted_, dragExited_;
	/* The last drag over the window, for its exit (which Qt tells without them): its file names
	 * (none when it carried none) and its location in window coordinates. */
	std::optional<QStringList> lastDragFiles_;
	QPointF lastDragLocation_;
	/* Recording. */
	void updateUI();
	void promptToSaveMovie();

	ZelGraphicsView *view_ = nullptr;
	QWidget *container_ = nullptr;

	std::atomic<ZelGraphicsWindow_ShowedWindowTrigger> showedWindow_{nullptr};
	std::atomic<bool> isMain_{false};
	std::atomic<bool> isFullScreenMirror_{false};
	mutable std::mutex contentLock_;
	QSizeF contentSizeCached_;  // points, under contentLock_

	/* GUI thread only. */
	QRect contentRectWhenWindowed_;
	Qt::WindowFlags flagsWhenWindowed_;
	bool isResizable_ = true;
	bool isResizableWhenWindowed_ = true;
	bool userResizedWindow_ = false;
	bool programmaticallyResizingWindow_ = false;
	bool maintainsPixelSizeWhenBackingChanges_ = false;
	bool isKiosk_ = false;
	bool isInMacFullScreenMode_ = false;
	bool programmaticallyTransitioningFullScreen_ = false;
	bool isSettlingSystemFullScreen_ = false;  // the mode has changed, the window not yet followed
	int transitionLimitTimer_ = 0;
	bool isClosing_ = false;
	bool isClosed_ = false;
	unsigned int aspectWidth_ = 0, aspectHeight_ = 0;
	ZelCursor cursor_ = ZelCursor_Pointer;
	QString titleBackup_;
	ZelMenu oldMenu_;
	bool hasInstalledMenu_ = false;
	QPointer<QAction> recordMenuItem_;
	std::unique_ptr<ZelWindowRecorder> recorder_;
	QString temporaryMovieFile_;  // until the movie is saved
};

#endif
