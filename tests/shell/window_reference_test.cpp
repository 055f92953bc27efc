/* Window references: JSON and summaries, reading back only addresses of live windows, and the
 * references counting the window. */
#include "type/window_reference.h"

#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes a plain heap block through a window's life: registered, written as JSON holding its
// address, read back, and released until its destructor runs. An address reads back as a window
// only while it is registered as live, which makeWindow arranges and the destructor undoes.
std::string take(char *text)
{
	std::string copy = text;
	free(text);
	return copy;
}

// Raised by the destructor and never reset, so a test notes the value first and checks the
// difference.
int destroyedWindows = 0;

/* A stand-in for a graphics window: registered with the heap and with the live windows. */
void *makeWindow()
{
	void *window = malloc(64);
	memset(window, 0, 64);
	// Unregistering comes before free, so the live windows never include an address that malloc
	// could hand out again.
	ZelRegister(window, [](void *w) {
		ZelWindowReference_unregisterWindow(w);
		free(w);
		++destroyedWindows;
	});
	ZelWindowReference_registerWindow(window);
	return window;
}

TEST(WindowReference, NoWindowWritesNullAndSaysSo)
{
	// The JSON object is a null pointer here, while the string functions still return the text
	// "null", which the caller frees.
	EXPECT_EQ(ZelWindowReference_getJson(nullptr), nullptr);
	EXPECT_EQ(take(ZelWindowReference_getString(nullptr)), "null");
	EXPECT_EQ(take(ZelWindowReference_getInterprocessString(nullptr)), "null");
	EXPECT_EQ(take(ZelWindowReference_getSummary(nullptr)), "(no window)");
	for (const char *json : {"null", "{}", R"({"pointer":0})", "[1]", "42", R"({"window":1})"})
		EXPECT_EQ(ZelWindowReference_makeFromString(json), nullptr) << json;
	ZelWindowReference_retain(nullptr);
	ZelWindowReference_release(nullptr);
}

TEST(WindowReference, ALiveWindowRoundTripsThroughItsAddress)
{
	void *window = makeWindow();
	ZelWindowReference reference = ZelWindowReference_make(window);
	EXPECT_EQ(reference, window);

	// The address is written in decimal, unlike the %p form in the summary.
	const std::string json = "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(window)) + "}";
	EXPECT_EQ(take(ZelWindowReference_getString(reference)), json);
	EXPECT_EQ(take(ZelWindowReference_getInterprocessString(reference)), json);
	EXPECT_EQ(ZelWindowReference_makeFromString(json.c_str()), window);

	char expected[64];
	snprintf(expected, sizeof expected, "window ID %p", window);
	EXPECT_EQ(take(ZelWindowReference_getSummary(reference)), expected);

	const int before = destroyedWindows;
	// The count goes 1, 2, 1 and then 0, and only the last step may destroy the window.
	ZelWindowReference_retain(reference);
	ZelWindowReference_retain(reference);
	ZelWindowReference_release(reference);
	EXPECT_EQ(destroyedWindows, before);
	ZelWindowReference_release(reference);  // the last reference destroys the window
	EXPECT_EQ(destroyedWindows, before + 1);
	EXPECT_EQ(ZelWindowReference_makeFromString(json.c_str()), nullptr);  // gone: never read back
}

TEST(WindowReference, AnAddressThatIsNoWindowReadsAsNone)
{
	// Its address is valid and not zero, so only the check for live windows can turn it down.
	int notAWindow = 0;
	const std::string json = "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(&notAWindow)) + "}";
	EXPECT_EQ(ZelWindowReference_makeFromString(json.c_str()), nullptr);
	EXPECT_FALSE(ZelWindowReference_isLive(&notAWindow));
}

}  // namespace
