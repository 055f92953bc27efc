/* Text images: a text's layout rasterised into a premultiplied RGBA image, and the process-wide
 * cache that hands the same image back for the same text, font and scale while it is used at least
 * once a second, swept by a timer and emptied by a composition fini callback. */
#include "type/image_text.h"
#include "type/image_text_internal.h"

#include "platform/dispatch/dispatch.h"
#include "platform/gl/ZelGlPool.h"
#include "runtime/event_loop.h"
#include "runtime/log.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// The runtime may not be linked in (tools, tests); timers are then made with the strict flag itself.
#pragma weak ZelEventLoop_getDispatchStrictMask

namespace
{
/* A font as part of a cache key: holds its own reference to the font's heap parts. */
class ZelFontClass
{
public:
	explicit ZelFontClass(const ZelFont &font) : font(font) { ZelFont_retain(font); }
	ZelFontClass(const ZelFontClass &other) : ZelFontClass(other.font) {}
	ZelFontClass &operator=(const ZelFontClass &) = delete;
	~ZelFontClass() { ZelFont_release(font); }
	const ZelFont font;
};

struct Key
{
	std::string text;
	ZelFontClass font;
	double backingScaleFactor;
};
/* A key to look up with, taking no reference. */
struct Probe
{
	std::string_view text;
	const ZelFont &font;
	double backingScaleFactor;
};

/* Texts by bytes, then fonts by ZelFont_isLessThan, then the scale factor. */
struct KeyOrder
{
	using is_transparent = void;
	template <typename A, typename B> bool operator()(const A &a, const B &b) const
	{
		std::string_view ta = a.text, tb = b.text;
		if (int c = ta.compare(tb))
			return c < 0;
		if (ZelFont_isLessThan(fontOf(a), fontOf(b)))
			return true;
		if (ZelFont_isLessThan(fontOf(b), fontOf(a)))
			return false;
		return a.backingScaleFactor < b.backingScaleFactor;
	}
	static const ZelFont &fontOf(const Key &key) { return key.font.font; }
	static const ZelFont &fontOf(const Probe &probe) { return probe.font; }
};

struct Entry
{
	ZelImage image; // one reference, the cache's
	double lastUsed; // ZelLogGetTime seconds
};

struct Cache
{
	std::map<Key, Entry, KeyOrder> entries;
	/* Images replaced by a later render of the same key: whoever got one may still be using it, so
	 * it is kept as long as a cached image would be. */
	std::vector<Entry> replaced;
};
/* Guarded by ZelImageTextCache_semaphore. Made by init and never destroyed before fini (the sweep
 * may still run while the process exits); null after fini. */
Cache *ZelImageTextCache;

ZelSemaphore ZelImageTextCache_semaphore;
ZelTimer ZelImageTextCache_timer;
ZelSemaphore ZelImageTextCache_canceledAndCompleted;
std::once_flag initCache;

/* ZelImageTextCache_semaphore for the length of a scope. */
class CacheLock
{
public:
	CacheLock() { ZelSemaphore_wait(ZelImageTextCache_semaphore, ZelDispatchTime_Forever); }
	~CacheLock() { ZelSemaphore_signal(ZelImageTextCache_semaphore); }
	CacheLock(const CacheLock &) = delete;
	CacheLock &operator=(const CacheLock &) = delete;
};

void *lookUpSymbol(const char *name)
{
	static void *ownImage = dlopen(nullptr, RTLD_LAZY);
	void *symbol = ownImage ? dlsym(ownImage, name) : nullptr;
	return symbol ? symbol : dlsym(RTLD_DEFAULT, name);
}

void freePixels(void *pixels, void *)
{
	free(pixels);
}

ZelImage render(ZelText text, const ZelFont &font, float backingScaleFactor)
{
	std::optional<zel::image_text::Layout> layout = zel::image_text::layOut(text, font, backingScaleFactor, true);
	if (!layout)
		return nullptr;
	const _ZelImageTextData &d = *layout->data;
	uint32_t width = uint32_t(d.imageWidth), height = uint32_t(d.imageHeight);
	// The texture pool takes 16-bit sizes; nothing larger is worth rasterising.
	if (width > UINT16_MAX || height > UINT16_MAX)
	{
		ZEL_LOG("Error: A text image of %ux%u pixels is too large.", width, height);
		return nullptr;
	}
	zel::text_raster::Bitmap bitmap(width, height);
	if (!bitmap.isValid())
		return nullptr;

	const ZelRectangle &bounds = d.textBounds;
	double w = bounds.size.x;
	double x0 = 1 - (bounds.center.x - w * 0.5), y0 = 1 - (bounds.center.y - bounds.size.y * 0.5);
	const float color[4] = {font.color.r, font.color.g, font.color.b, font.color.a};
	for (uint32_t i = 0; i < d.numberOfLines; ++i)
	{
		double x = x0;
		if (font.alignment == ZelHorizontalAlignment_Right)
			x += w - layout->lineWidths[i];
		else if (font.alignment == ZelHorizontalAlignment_Center)
			x += (w - layout->lineWidths[i]) * 0.5;
		// Lines go down from the top; the bitmap's rows go up from its bottom.
		double y = y0 + i * d.fontLineHeight * font.lineSpacing;
		bitmap.drawLine(layout->lines[i], x, height - y, color, font.underline);
	}
	return ZelImage_makeFromBuffer(bitmap.release(), GL_RGBA, width, height, ZelImageColorDepth_8bpc, freePixels,
								   nullptr);
}

void signalCanceled(void *)
{
	ZelSemaphore_signal(ZelImageTextCache_canceledAndCompleted);
}
} // namespace

extern "C" {

void ZelImageTextCache_init(void)
{
	ZelImageTextCache_semaphore = ZelSemaphore_create(1);
	ZelImageTextCache_canceledAndCompleted = ZelSemaphore_create(0);
	ZelImageTextCache = new Cache;

	unsigned long flags = ZelEventLoop_getDispatchStrictMask ? ZelEventLoop_getDispatchStrictMask() : ZelTimer_Strict;
	ZelImageTextCache_timer = ZelTimer_create(ZelQueue_getGlobal(ZelQueuePriority_Default), flags);
	ZelTimer_set(ZelImageTextCache_timer, ZelDispatchTime_Now, ZelDispatch_NsecPerSec, ZelDispatch_NsecPerSec);
	ZelTimer_setEventHandler(ZelImageTextCache_timer, nullptr, ZelImageTextCache_cleanup);
	ZelTimer_setCancelHandler(ZelImageTextCache_timer, nullptr, signalCanceled);
	ZelTimer_resume(ZelImageTextCache_timer);

	using AddFiniCallback = void (*)(void (*)(void));
	if (auto add = reinterpret_cast<AddFiniCallback>(lookUpSymbol("zelAddCompositionFiniCallback")))
		add(ZelImageTextCache_fini);
}

void ZelImageTextCache_cleanup(void *context)
{
	CacheLock lock;
	if (!ZelImageTextCache)
		return;
	double now = ZelLogGetTime();
	auto isUnused = [now](const Entry &entry) {
		if (now - entry.lastUsed <= 1.0)
			return false;
		ZelImage_release(entry.image);
		return true;
	};
	std::erase_if(ZelImageTextCache->entries, [&](const auto &keyAndEntry) { return isUnused(keyAndEntry.second); });
	std::erase_if(ZelImageTextCache->replaced, isUnused);
}

void ZelImageTextCache_fini(void)
{
	if (!ZelImageTextCache_timer)
		return;
	ZelTimer_cancel(ZelImageTextCache_timer);
	ZelSemaphore_wait(ZelImageTextCache_canceledAndCompleted, ZelDispatchTime_Forever);
	ZelTimer_release(ZelImageTextCache_timer);
	ZelImageTextCache_timer = nullptr;

	CacheLock lock;
	for (auto &[key, entry] : ZelImageTextCache->entries)
		ZelImage_release(entry.image);
	for (const Entry &replaced : ZelImageTextCache->replaced)
		ZelImage_release(replaced.image);
	delete ZelImageTextCache;
	ZelImageTextCache = nullptr;
}

ZelImage ZelImage_makeText(ZelText text, ZelFont font, float backingScaleFactor)
{
	if (!text || !*text)
		return nullptr;
	std::call_once(initCache, ZelImageTextCache_init);

	Probe probe{text, font, backingScaleFactor};
	{
		CacheLock lock;
		if (!ZelImageTextCache)
			return nullptr;
		auto hit = ZelImageTextCache->entries.find(probe);
		if (hit != ZelImageTextCache->entries.end())
		{
			hit->second.lastUsed = ZelLogGetTime();
			return hit->second.image;
		}
	}

	// Rendered outside the lock: two threads may render one key at once, and the later store wins.
	ZelImage image = render(text, font, backingScaleFactor);
	if (!image)
		return nullptr;
	CacheLock lock;
	if (!ZelImageTextCache)
		return image;
	ZelImage_retain(image);
	double now = ZelLogGetTime();
	// Looked up before a key is made: a key that is made and dropped would release the font's name.
	auto entry = ZelImageTextCache->entries.find(probe);
	if (entry != ZelImageTextCache->entries.end())
	{
		ZelImageTextCache->replaced.push_back({entry->second.image, now});
		entry->second = {image, now};
	}
	else
		ZelImageTextCache->entries.emplace(Key{text, ZelFontClass(font), backingScaleFactor}, Entry{image, now});
	return image;
}

} // extern "C"
