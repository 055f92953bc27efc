/* The graphics view: the content of a graphics window, a bare native window that its own GL
 * context puts frames on. On each tick of its frame clock, when a frame was asked for, it calls its
 * owner's draw callback for a surface and shows it; it draws nothing more while nothing changes.
 * Qt is called on the GUI thread only; the draw queue reads a mirror of the window's state. */
#ifndef ZEL_LIBRARY_SHELL_GRAPHICS_VIEW_H
#define ZEL_LIBRARY_SHELL_GRAPHICS_VIEW_H

#include "library/shell/frame_clock.h"
#include "platform/dispatch/dispatch.h"
#include "platform/gl/ZelGlContext.h"
#include "platform/gl/ZelGlPool.h"
#include "type/enumerations.h"

#include <QRect>
#include <QWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#ifdef __cplusplus
extern "C" {
#endif
/* The owner's side of the window (the render-window node's): init runs once on the main thread
 * while the window is made, with the view's shared context current; update-backing with that
 * context locked and current when the backing scale changes; resize (viewport in backing pixels)
 * and draw on the view's draw queue. Draw answers a finished surface, which the view then owns, or
 * NULL to keep the previous frame. */
typedef void (*ZelWindowOpenGl_InitCallback)(void *userData, float backingScaleFactor);
typedef void (*ZelWindowOpenGl_UpdateBackingCallback)(void *userData, float backingScaleFactor);
typedef void (*ZelWindowOpenGl_ResizeCallback)(void *userData, unsigned int width, unsigned int height);
typedef ZelIoSurface (*ZelWindowOpenGl_DrawCallback)(void *userData);
#ifdef __cplusplus
}
#endif

struct ZelGraphicsViewCallbacks
{
	ZelWindowOpenGl_InitCallback init = nullptr;
	ZelWindowOpenGl_UpdateBackingCallback updateBacking = nullptr;
	ZelWindowOpenGl_ResizeCallback resize = nullptr;
	ZelWindowOpenGl_DrawCallback draw = nullptr;
	void *userData = nullptr;
};

/* What the draw steps need of the window, copied by the GUI thread whenever it changes. */
struct ZelGraphicsViewWindowState
{
	bool isFullScreen = false;
	unsigned int aspectWidth = 0, aspectHeight = 0;  // the locked content aspect ratio; 0 x 0 when unlocked
	bool isResizableWhenWindowed = true;
	QSizeF windowedContentSize;  // points
	bool operator==(const ZelGraphicsViewWindowState &) const = default;
};

/* Where the frame goes in a view of `backing` pixels at `scale` backing pixels per point: all of it,
 * letterboxed to a locked ratio in full screen, or centred at its windowed size in full screen when
 * the window may not be resized. */
QRect ZelGraphicsView_viewportFor(QSize backing, float scale, const ZelGraphicsViewWindowState &window);

class ZelWindowImage;
class ZelWindowRecorder;

class ZelGraphicsView : public QWindow
{
public:
	/* GUI thread: runs the init callback. */
	ZelGraphicsView(const ZelGraphicsViewCallbacks &callbacks, float backingScaleFactor);
	/* GUI thread: stops the clock and the draw queue and gives back the context and the last surface. */
	~ZelGraphicsView() override;

	/* Caller's thread: starts (stops, returning once it has stopped) the frame clock. */
	void enableTriggers(ZelDisplayRefresh_RequestedFrameTrigger requestedFrame);
	void disableTriggers();
	/* Any thread: the next tick draws a new frame. */
	void scheduleRedraw();
	/* Any thread: runs `work` with the shared context locked and current. */
	void executeWithRootContext(const std::function<void(ZelGlContext)> &work);
	/* The backing scale factor the owner was last told about. Any thread. */
	float backingScaleFactorCached() const;
	/* Where frames are drawn, in points from the view's bottom left (mouse.cpp). Any thread. */
	QRectF viewportInPoints() const;

	/* GUI thread. */
	void setWindowState(const ZelGraphicsViewWindowState &state);
	void setCursorShape(ZelCursor cursor);
	/* No frame is presented any more and the owner's callbacks are dropped. */
	void close();
	/* Each new surface goes to `recorder` (null: none) from now on, starting with the one shown
	 * now; returns once no surface is being handed to the previous one. */
	void setRecorder(ZelWindowRecorder *recorder);
	/* Called on the GUI thread after the owner was told of a new backing scale (old, new). */
	std::function<void(float, float)> backingScaleChanged;

	/* Frames presented so far (for tests and the benchmark). Any thread. */
	unsigned long presentedFrameCount() const;

protected:
	bool event(QEvent *event) override;
	void exposeEvent(QExposeEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;

private:
	struct Mirror
	{
		QSize backing;  // pixels
		float scale = 1;
		WId nativeWindow = 0;
		bool isExposed = false;
		ZelGraphicsViewWindowState window;
	};

	static void frameRequested(void *view, ZelReal seconds);
	void updateMirror(bool geometryChanged);
	void schedulePresent();
	void noticeBackingScale(float actual);
	/* Draw queue. */
	void drawOnSurface();
	void present();
	bool ensureWindowImage(const Mirror &mirror);

	ZelGraphicsViewCallbacks callbacks_;
	ZelQueue drawQueue_ = nullptr;
	ZelGlContext rootContext_ = nullptr;
	std::mutex rootContextLock_;
	ZelGlContext localContext_ = nullptr;
	ZelDisplayRefresh displayRefresh_ = nullptr;
	std::atomic<float> backingScaleFactorCached_;
	std::atomic<bool> needsSurfaceRedraw_{true};
	std::atomic<bool> redrawSurfaceDuringPresent_{false};
	std::atomic<bool> isPresentQueued_{false};
	std::atomic<bool> closed_{false};
	std::atomic<unsigned long> presentedFrames_{0};

	mutable std::mutex mirrorLock_;
	Mirror mirror_;

	/* Guards the window image: the GUI thread drops it before Qt destroys the native window while
	 * the draw queue may be putting a frame; nothing done under it needs the GUI thread. */
	std::mutex windowImageLock_;
	std::unique_ptr<ZelWindowImage> windowImage_;
	WId unshowableWindow_ = 0;

	/* Draw queue only. */
	QRect viewport_;
	bool firstFrame_ = true;
	ZelIoSurface ioSurface_ = nullptr;
	ZelWindowRecorder *recorder_ = nullptr;
	GLuint readFramebuffer_ = 0;  // in localContext_: the surface shown, read into the window image
};

#endif
