/* The graphics view: its own EGL context (in the share group) reads each surface into a window
 * image that is put on the view's native window, from the draw queue. The GUI thread only mirrors
 * geometry and state for the draw queue and queues presents on exposure. */
#include "library/shell/graphics_view.h"

#include "library/shell/window_image.h"
#include "library/shell/window_recorder.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <QCursor>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPlatformSurfaceEvent>
#include <QScreen>

#include <algorithm>

namespace {

QCursor circleCursor()
{
	QPixmap image(48, 48);
	image.fill(Qt::transparent);
	QPainter painter(&image);
	painter.setRenderHint(QPainter::Antialiasing);
	painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.75));
	painter.setPen(QColor::fromRgbF(0, 0, 0, 0.15));
	painter.drawEllipse(QRectF(1, 1, 46, 46));
	painter.end();
	return QCursor(image, 24, 24);
}

}  // namespace

QRect ZelGraphicsView_viewportFor(QSize backing, float scale, const ZelGraphicsViewWindowState &window)
{
	const int width = backing.width(), height = backing.height();
	QRect viewport(0, 0, width, height);
	if (!window.isFullScreen)
		return viewport;
	if (!window.isResizableWhenWindowed)
	{
		// A window that may not be resized keeps its pixel size, centred.
		const int w = int(window.windowedContentSize.width() * scale);
		const int h = int(window.windowedContentSize.height() * scale);
		return QRect(int(width * 0.5 - double(w / 2)), int(height * 0.5 - double(h / 2)), w, h);
	}
	if (window.aspectWidth == 0 && window.aspectHeight == 0)
		return viewport;
	// The ratios in single precision, the sizes from them in double: a 16:9 frame on 2880 x 1800 is
	// then 1619 high, not 1620.
	const float r = float(window.aspectWidth) / float(window.aspectHeight);
	const float s = float(width) / float(height);
	if (r <= s)
	{
		const int w = int(double(height) * double(r));
		return QRect(int(width * 0.5 - double(w / 2)), 0, w, height);
	}
	const int h = int(double(width) / double(r));
	return QRect(0, int(height * 0.5 - double(h / 2)), width, h);
}

ZelGraphicsView::ZelGraphicsView(const ZelGraphicsViewCallbacks &callbacks, float backingScaleFactor)
	: callbacks_(callbacks), backingScaleFactorCached_(backingScaleFactor)
{
	setSurfaceType(QSurface::RasterSurface);
	// Keyboard focus stays with the graphics window, whose shortcuts and keys apply.
	setFlag(Qt::WindowDoesNotAcceptFocus);
	// Another screen may have another backing scale and refresh rate.
	connect(this, &QWindow::screenChanged, this, [this] {
		updateMirror(true);
		schedulePresent();
	});
	drawQueue_ = ZelQueue_createSerial("zel.graphics.view");

	rootContext_ = ZelGlContext_use();
	if (callbacks_.init)
		callbacks_.init(callbacks_.userData, backingScaleFactor);
	ZelGlContext_leave(rootContext_);

	if (ZelGlPixelFormat format = ZelGlContext_makePlatformPixelFormat(false, false))
	{
		localContext_ = ZelGlContext_makeWithPixelFormat(format);
		ZelGlPixelFormat_destroy(format);
	}
	if (!localContext_)
		ZEL_LOG("Error: %s", "Couldn't make the view's GL context, so nothing can be shown.");

	displayRefresh_ = ZelDisplayRefresh_make(this);
	ZelRetain(displayRefresh_);
	mirror_.scale = backingScaleFactor;
}

ZelGraphicsView::~ZelGraphicsView()
{
	closed_ = true;
	ZelRelease(displayRefresh_);  // stops the clock when the owner left it running
	ZelQueue_sync(drawQueue_, [this] {
		if (localContext_ && ZelGlContext_enter(localContext_))
		{
			if (ioSurface_)
			{
				ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(ioSurface_));
				ZelIoSurfacePool_disuse(ioSurface_);
			}
			glDeleteFramebuffers(1, &readFramebuffer_);
			ZelGlContext_leave(localContext_);
		}
		else if (ioSurface_)
		{
			ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(ioSurface_));
			ZelIoSurfacePool_disuse(ioSurface_);
		}
		ioSurface_ = nullptr;
		windowImage_.reset();
		ZelGlContext_destroy(localContext_);
	});
	ZelQueue_release(drawQueue_);
	ZelGlContext_disuse(rootContext_);
}

void ZelGraphicsView::enableTriggers(ZelDisplayRefresh_RequestedFrameTrigger requestedFrame)
{
	ZelDisplayRefresh_enableTriggers(displayRefresh_, requestedFrame, frameRequested);
}

void ZelGraphicsView::disableTriggers()
{
	ZelDisplayRefresh_disableTriggers(displayRefresh_);
}

void ZelGraphicsView::scheduleRedraw()
{
	needsSurfaceRedraw_ = true;
}

void ZelGraphicsView::executeWithRootContext(const std::function<void(ZelGlContext)> &work)
{
	std::lock_guard guard(rootContextLock_);
	ZelGlContextScope scope(rootContext_);
	work(rootContext_);
}

float ZelGraphicsView::backingScaleFactorCached() const
{
	return backingScaleFactorCached_;
}

void ZelGraphicsView::setWindowState(const ZelGraphicsViewWindowState &state)
{
	{
		std::lock_guard guard(mirrorLock_);
		if (mirror_.window == state)
			return;
		mirror_.window = state;
	}
	redrawSurfaceDuringPresent_ = true;
	schedulePresent();
}

void ZelGraphicsView::setCursorShape(ZelCursor cursor)
{
	switch (cursor)
	{
	case ZelCursor_None: setCursor(Qt::BlankCursor); break;
	case ZelCursor_Pointer: setCursor(Qt::ArrowCursor); break;
	case ZelCursor_Crosshair: setCursor(Qt::CrossCursor); break;
	case ZelCursor_HandOpen: setCursor(Qt::OpenHandCursor); break;
	case ZelCursor_HandClosed: setCursor(Qt::ClosedHandCursor); break;
	case ZelCursor_IBeam: setCursor(Qt::IBeamCursor); break;
	case ZelCursor_Circle: setCursor(circleCursor()); break;
	default: unsetCursor(); break;
	}
}

void ZelGraphicsView::close()
{
	closed_ = true;
	// A present under way ends first (the draw queue never waits on us); the owner, which may go
	// once the view is closed, is called no more, also when the backing scale changes later.
	ZelQueue_sync(drawQueue_, [this] {
		std::lock_guard guard(rootContextLock_);
		callbacks_ = {};
	});
}

void ZelGraphicsView::setRecorder(ZelWindowRecorder *recorder)
{
	ZelQueue_sync(drawQueue_, [this, recorder] {
		recorder_ = recorder;
		if (recorder)
			recorder->saveImage(ioSurface_);
	});
}

unsigned long ZelGraphicsView::presentedFrameCount() const
{
	return presentedFrames_;
}

bool ZelGraphicsView::event(QEvent *event)
{
	if (event->type() == QEvent::PlatformSurface)
	{
		auto *surfaceEvent = static_cast<QPlatformSurfaceEvent *>(event);
		if (surfaceEvent->surfaceEventType() == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
		{
			// Also during quit: the draw queue holds the lock only while it draws and swaps.
			std::lock_guard guard(windowImageLock_);
			windowImage_.reset();
			std::lock_guard mirrorGuard(mirrorLock_);
			mirror_.nativeWindow = 0;
			mirror_.isExposed = false;
		}
		else
			updateMirror(true);  // a new native window after a flag or parent change
	}
	return QWindow::event(event);
}

void ZelGraphicsView::exposeEvent(QExposeEvent *)
{
	updateMirror(false);
	schedulePresent();
}

void ZelGraphicsView::resizeEvent(QResizeEvent *)
{
	updateMirror(true);
	schedulePresent();
}

void ZelGraphicsView::updateMirror(bool geometryChanged)
{
	const float scale = float(devicePixelRatio());
	{
		std::lock_guard guard(mirrorLock_);
		mirror_.backing = QSize(int(width() * scale), int(height() * scale));
		mirror_.scale = scale;
		mirror_.nativeWindow = handle() ? winId() : 0;
		mirror_.isExposed = isExposed();
		if (screen())
			ZelDisplayRefresh_setRefreshRate(displayRefresh_, screen()->refreshRate());
	}
	if (geometryChanged)
		redrawSurfaceDuringPresent_ = true;
	if (scale != backingScaleFactorCached_)
		noticeBackingScale(scale);
}

/* At most one present waits on the draw queue; the draw queue never waits on the GUI thread. */
void ZelGraphicsView::schedulePresent()
{
	if (isPresentQueued_.exchange(true))
		return;
	ZelQueue_async(drawQueue_, [this] {
		isPresentQueued_ = false;
		present();
	});
}

/* GUI thread or draw queue: tells the owner of a new backing scale once. */
void ZelGraphicsView::noticeBackingScale(float actual)
{
	float old;
	{
		std::lock_guard guard(rootContextLock_);
		old = backingScaleFactorCached_;
		if (old == actual)
			return;
		backingScaleFactorCached_ = actual;
		ZelGlContextScope scope(rootContext_);
		if (callbacks_.updateBacking)
			callbacks_.updateBacking(callbacks_.userData, actual);
	}
	// The window keeps a size given in pixels; its frame changes on the GUI thread, later.
	QMetaObject::invokeMethod(this, [this, old, actual] {
		if (backingScaleChanged)
			backingScaleChanged(old, actual);
	}, Qt::QueuedConnection);
}

void ZelGraphicsView::frameRequested(void *context, ZelReal)
{
	auto *view = static_cast<ZelGraphicsView *>(context);
	if (!view->needsSurfaceRedraw_.exchange(false))
		return;  // the screen keeps its last frame
	ZelQueue_sync(view->drawQueue_, [view] {
		view->drawOnSurface();
		view->present();
	});
}

void ZelGraphicsView::drawOnSurface()
{
	Mirror mirror;
	{
		std::lock_guard guard(mirrorLock_);
		mirror = mirror_;
	}
	if (mirror.backing.isEmpty())
	{
		redrawSurfaceDuringPresent_ = true;  // once the view has a size
		return;
	}
	needsSurfaceRedraw_ = false;  // this frame answers every redraw asked for so far
	const QRect viewport = ZelGraphicsView_viewportFor(mirror.backing, mirror.scale, mirror.window);
	const bool scaleChanged = backingScaleFactorCached_ != mirror.scale;
	if (viewport != viewport_ || firstFrame_ || scaleChanged)
	{
		if (scaleChanged)
			noticeBackingScale(mirror.scale);
		if (callbacks_.resize)
			callbacks_.resize(callbacks_.userData, unsigned(viewport.width()), unsigned(viewport.height()));
		viewport_ = viewport;
		firstFrame_ = false;
	}
	ZelIoSurface surface = callbacks_.draw ? callbacks_.draw(callbacks_.userData) : nullptr;
	if (!surface)
		return;
	if (recorder_)
		recorder_->saveImage(surface);
	if (ioSurface_)
	{
		// Given back with our context current, so that the pool fences our reads of it.
		ZelGlContextScope scope(localContext_);
		ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(ioSurface_));
		ZelIoSurfacePool_disuse(ioSurface_);
	}
	ioSurface_ = surface;
}

/* Under windowImageLock_. */
bool ZelGraphicsView::ensureWindowImage(const Mirror &mirror)
{
	if (windowImage_ && windowImage_->window() == mirror.nativeWindow)
		return true;
	windowImage_.reset();
	// A window that can't take our frames is tried once (its error is logged once).
	if (!mirror.nativeWindow || !mirror.isExposed || mirror.nativeWindow == unshowableWindow_)
		return false;
	windowImage_ = ZelWindowImage::make(ZelGlContext_getX11Display(), mirror.nativeWindow);
	if (!windowImage_)
		unshowableWindow_ = mirror.nativeWindow;
	return bool(windowImage_);
}

void ZelGraphicsView::present()
{
	if (closed_)
		return;
	if (redrawSurfaceDuringPresent_.exchange(false))
		drawOnSurface();
	if (!ioSurface_ || !localContext_)
		return;
	// The native window is read under the image lock: once the GUI thread has dropped the image
	// of a window about to go, the mirror no longer names that window.
	std::lock_guard guard(windowImageLock_);
	Mirror mirror;
	{
		std::lock_guard mirrorGuard(mirrorLock_);
		mirror = mirror_;
	}
	const QSize size(std::min<int>(ZelIoSurfacePool_getWidth(ioSurface_), viewport_.width()),
					 std::min<int>(ZelIoSurfacePool_getHeight(ioSurface_), viewport_.height()));
	unsigned char *pixels = ensureWindowImage(mirror) ? windowImage_->pixels(size) : nullptr;
	if (!pixels || !ZelGlContext_enter(localContext_))
		return;
	// Read top row first, as the window takes it: in the software renderer this copy costs a
	// fraction of a blit into an EGL window surface, which runs as a shader.
	if (!readFramebuffer_)
		glGenFramebuffers(1, &readFramebuffer_);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
	glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE,
						   ZelIoSurfacePool_getTexture(ioSurface_), 0);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glPixelStorei(GL_PACK_ROW_LENGTH, windowImage_->rowLength());
	glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
	glReadPixels(0, 0, size.width(), size.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
	glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
	glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, 0, 0);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	ZelGlContext_leave(localContext_);
	// The viewport counts rows from the bottom, the window from the top.
	const QRect frame(QPoint(viewport_.x(), mirror.backing.height() - viewport_.y() - size.height()), size);
	if (windowImage_->put(frame, mirror.backing))
		++presentedFrames_;
}
