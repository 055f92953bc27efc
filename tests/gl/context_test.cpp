/* Borrowing contexts: current on the borrowing thread, nested borrows and enters restoring the
 * outer context, many threads at once, results crossing threads, and the driver's limits. */
#include <gtest/gtest.h>

#include <EGL/egl.h>

#include <atomic>
#include <barrier>
#include <set>
#include <thread>
#include <vector>

#include "tests/gl/gl_test.h"

namespace
{
// Asks EGL itself rather than ZelGlContext_getCurrent, so the tests see the binding the driver
// holds for the calling thread and not just the library's own account of it.
EGLContext current()
{
	return eglGetCurrentContext();
}

EGLContext eglOf(ZelGlContext context)
{
	return (EGLContext)ZelGlContext_getEglContext(context);
}

TEST(GlContext, NestedBorrowsRestoreTheOuterContext)
{
	// The tests share the main thread, so a context left current by an earlier one would show up
	// here, and the final checks for EGL_NO_CONTEXT would mean nothing.
	ASSERT_EQ(current(), EGL_NO_CONTEXT);
	ZelGlContext outer = ZelGlContext_use();
	ASSERT_TRUE(outer);
	EXPECT_EQ(current(), eglOf(outer));
	ZelGlContext inner = ZelGlContext_use();
	ASSERT_TRUE(inner);
	// The outer context is still borrowed, so the second borrow has to hand out a different one.
	EXPECT_NE(inner, outer);
	EXPECT_EQ(current(), eglOf(inner));
	EXPECT_EQ(ZelGlContext_getCurrent(), inner);

	// Entering the outer one again, then leaving, comes back to the inner one.
	ASSERT_TRUE(ZelGlContext_enter(outer));
	EXPECT_EQ(current(), eglOf(outer));
	// Leaving undoes the enter and nothing more: the inner context comes back, and the outer one
	// stays borrowed until its own disuse below.
	ZelGlContext_leave(outer);
	EXPECT_EQ(current(), eglOf(inner));

	ZelGlContext_disuse(inner);
	EXPECT_EQ(current(), eglOf(outer));
	ZelGlContext_disuse(outer);
	EXPECT_EQ(current(), EGL_NO_CONTEXT);
	EXPECT_EQ(ZelGlContext_getCurrent(), nullptr);
}

// Borrowed as first, second and given back as first, second. The last step must not make the first
// context current again, because its borrow has already ended.
TEST(GlContext, GivingBackOutOfOrderRestoresWhatWasCurrentBefore)
{
	ZelGlContext first = ZelGlContext_use();
	ZelGlContext second = ZelGlContext_use();
	ZelGlContext_disuse(first); // not the innermost: the second stays current
	EXPECT_EQ(current(), eglOf(second));
	ZelGlContext_disuse(second); // restores what was current before the first
	EXPECT_EQ(current(), EGL_NO_CONTEXT);
}

TEST(GlContext, SixteenThreadsBorrowAtOnce)
{
	constexpr int threadCount = 16;
	// Without the barrier an early thread could give its context back before a late one borrows,
	// and the late one could get the same context, so the 16 would not be distinct.
	std::barrier allHolding(threadCount);
	std::vector<ZelGlContext> contexts(threadCount);
	std::atomic<int> succeeded{0};
	std::vector<std::thread> threads;
	for (int i = 0; i < threadCount; ++i)
		threads.emplace_back([&, i] {
			ZelGlContext context = ZelGlContext_use();
			// The vector has its full size before the threads start and each writes its own
			// element, so no lock is needed; it is read after the joins.
			contexts[i] = context;
			if (context && current() == eglOf(context) && glGetString(GL_VERSION))
				++succeeded;
			allHolding.arrive_and_wait(); // every thread holds its context here at once
			ZelGlContext_disuse(context);
			if (current() == EGL_NO_CONTEXT)
				++succeeded;
		});
	for (std::thread &thread : threads)
		thread.join();
	// A thread counts twice, once for a working borrow and once for ending with nothing current,
	// so 16 threads must reach 32.
	EXPECT_EQ(succeeded, 2 * threadCount);
	EXPECT_EQ(std::set<ZelGlContext>(contexts.begin(), contexts.end()).size(), size_t(threadCount));
}

TEST(GlContext, TextureRenderedOnOneThreadReadsBackExactlyOnAnother)
{
	constexpr int width = 61, height = 35; // odd sizes: no row padding hides errors
	GLuint texture = 0;
	std::thread producer([&] {
		ZelGlContext context = ZelGlContext_use();
		texture = ZelGlTexturePool_use(context, GL_RGBA8, width, height, GL_RGBA);
		// This reference outlives the producer thread and its borrow; the consumer's release, with
		// the same format and size, ends it.
		ZelGlTexture_retain(texture, nullptr, nullptr);
		gl_test::renderPattern(context, GL_TEXTURE_2D, texture, width, height);
		ZelGlContext_disuse(context);
	});
	producer.join();
	ASSERT_NE(texture, 0u);
	std::thread consumer([&] {
		ZelGlContext context = ZelGlContext_use();
		EXPECT_EQ(gl_test::differenceFromPattern(gl_test::readRgba(GL_TEXTURE_2D, texture, width, height), width, height), "");
		ZelGlTexture_release(GL_RGBA8, width, height, texture, GL_TEXTURE_2D);
		ZelGlContext_disuse(context);
	});
	consumer.join();
}

TEST(GlContext, KeptContextIsEnteredWhereverItIsUsed)
{
	ZelGlContext kept = ZelGlContext_use();
	std::string log = gl_test::capturedLog([&] {
		// EGL lets a context be current on one thread at a time, so this enter has to be refused
		// and logged, not wait.
		std::thread([&] { EXPECT_FALSE(ZelGlContext_enter(kept)); }).join(); // still current here
	});
	EXPECT_NE(log.find("is current on another thread"), std::string::npos) << log;
	// The borrow itself made the context current, so it can be left without an enter of its own;
	// it stays borrowed.
	ZelGlContext_leave(kept);
	EXPECT_EQ(current(), EGL_NO_CONTEXT);
	std::thread([&] {
		ZelGlContextScope scope(kept);
		EXPECT_TRUE(scope);
		EXPECT_EQ(current(), eglOf(kept));
	}).join();
	// Giving back is not tied to the borrowing thread either.
	std::thread([&] { ZelGlContext_disuse(kept); }).join();
}

TEST(GlContext, AContextLeftCurrentOnAThreadThatEndsCanBeEnteredElsewhere)
{
	ZelGlContext kept = nullptr;
	std::thread([&] { kept = ZelGlContext_use(); }).join(); // a worker that retires holding it
	ASSERT_TRUE(kept);
	// The worker called neither leave nor disuse. Unlike in the test above, the thread that had
	// the context current is gone, so this enter must succeed.
	ASSERT_TRUE(ZelGlContext_enter(kept));
	EXPECT_EQ(current(), eglOf(kept));
	ZelGlContext_leave(kept);
	ZelGlContext_disuse(kept);
}

TEST(GlContext, MaximumMultisamplingIsWhatTheDriverAllows)
{
	ZelGlContext context = ZelGlContext_use();
	GLint driverMaximum = 0;
	glGetIntegerv(GL_MAX_SAMPLES, &driverMaximum);
	EXPECT_GT(driverMaximum, 1);
	EXPECT_EQ(ZelGlContext_getMaximumSupportedMultisampling(context), driverMaximum);
	ZelGlContext_disuse(context);
}

TEST(GlContext, ContextsAreTheCompatibilityProfile)
{
	ZelGlContext context = ZelGlContext_use();
	GLint mask = 0;
	glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
	EXPECT_TRUE(mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
	GLint major = 0, minor = 0;
	glGetIntegerv(GL_MAJOR_VERSION, &major);
	glGetIntegerv(GL_MINOR_VERSION, &minor);
	// Version 3.2 gives 32 and 4.5 gives 45. The profile mask read above exists from 3.2 on.
	EXPECT_GE(major * 10 + minor, 32);
	EXPECT_EQ(ZelGlContext_getX11Display(), nullptr); // surfaceless without DISPLAY
	ZelGlContext_disuse(context);
}

TEST(GlContext, PixelFormatsForViews)
{
	EXPECT_EQ(gl_test::capturedLog([] { EXPECT_EQ(ZelGlContext_makePlatformPixelFormat(false, true), nullptr); })
				  .find("need an X server") != std::string::npos,
			  true);
	ZelGlPixelFormat format = ZelGlContext_makePlatformPixelFormat(true, false);
	ASSERT_TRUE(format);
	ZelGlContext own = ZelGlContext_makeWithPixelFormat(format);
	// The format goes before the context is first entered, so the context must not depend on it.
	ZelGlPixelFormat_destroy(format);
	ASSERT_TRUE(own);
	{
		ZelGlContextScope scope(own);
		ASSERT_TRUE(scope);
		// It shares the group: a pooled texture made elsewhere is a texture here.
		ZelGlContext pooled = ZelGlContext_use();
		GLuint texture = ZelGlTexturePool_use(pooled, GL_RGBA8, 4, 4, GL_RGBA);
		ZelGlContext_flush(pooled);
		// Ends the nested borrow, which makes the test's own context current again; glIsTexture
		// below is therefore asked there.
		ZelGlContext_disuse(pooled);
		EXPECT_TRUE(glIsTexture(texture));
		ZelGlTexture_retain(texture, nullptr, nullptr);
		ZelGlTexture_release(GL_RGBA8, 4, 4, texture, GL_TEXTURE_2D);
	}
	// This context was made, not borrowed, so it is destroyed rather than disused. The block above
	// ends first so that the scope has left it.
	ZelGlContext_destroy(own);
}
} // namespace
