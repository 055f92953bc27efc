/* The screen port type: JSON, summaries and equality of screen requests and descriptions, and the
 * mirror of attached screens against which requests are realized. */
#include "type/screen.h"

#include "platform/heap/ZelHeap.h"
#include "type/list/list.h"
#include "type/type.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

ZEL_MODULE_DETAILS(ZelScreen,
	"{ \"title\" : \"Screen\", \"description\" : \"Information about a display screen.\", \"keywords\" : [ "
	"\"display\", \"monitor\", \"resolution\", \"dpi\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ "
	"\"ZelInteger\", \"ZelPoint2d\", \"ZelText\", \"ZelList_ZelScreen\" ] }")

namespace {

constexpr const char *typeTexts[] = {"active", "primary", "secondary", "match-id", "match-name"};
constexpr ZelScreenType typeCount = sizeof typeTexts / sizeof *typeTexts;

/* A screen as the shell stored it. The name is kept outside the heap: the mirror lives as long as
 * the process, and a registered name would show as a live object in every heap report. */
struct Attached
{
	ZelScreen screen;  // name null
	std::string name;
};

/* The screens as the shell last stored them. */
struct Mirror
{
	std::mutex lock;
	std::vector<Attached> screens;
	size_t activeIndex = 0;
	bool isFilled = false;
};

Mirror &mirror()
{
	static Mirror *instance = new Mirror;  // lives as long as the process; node threads may still read
	return *instance;
}

ZelScreen withFreshName(ZelScreen screen)
{
	screen.name = ZelText_make(screen.name);
	return screen;
}

ZelScreen copyOf(const Attached &attached)
{
	ZelScreen screen = attached.screen;
	screen.name = ZelText_make(attached.name.c_str());
	return screen;
}

/* What a query sees when nothing is attached: realized, id 0, empty name, zero geometry. */
ZelScreen noScreen()
{
	ZelScreen screen = {};
	screen.type = ZelScreenType_MatchId;
	screen.name = ZelText_make("");
	screen.isRealized = true;
	return screen;
}

/* The shell fills the mirror once its application exists; the first query of a process that has
 * not started it yet starts it, where the shell is linked in. Only that first caller waits for it:
 * a later one (the main thread among them) must not block on a start that may be waiting for it. */
void startShellOnce()
{
	static std::atomic<bool> isStarted{false};
	if (isStarted.exchange(true))
		return;
	{
		std::lock_guard guard(mirror().lock);
		if (mirror().isFilled)
			return;
	}
	void *ownImage = dlopen(nullptr, RTLD_LAZY);
	void *symbol = ownImage ? dlsym(ownImage, "ZelApp_init") : nullptr;
	if (!symbol)
		symbol = dlsym(RTLD_DEFAULT, "ZelApp_init");
	if (symbol)
		reinterpret_cast<void (*)(void)>(symbol)();
}

/* A copy (with a fresh name) of the attached screen that `choose` picks from the list and the
 * active index, or the empty screen when none is attached. */
template <typename Choose>
ZelScreen attachedScreen(Choose choose)
{
	startShellOnce();
	std::lock_guard guard(mirror().lock);
	const std::vector<Attached> &screens = mirror().screens;
	if (screens.empty())
		return noScreen();
	return copyOf(screens[choose(screens.size(), mirror().activeIndex)]);
}

}  // namespace

extern "C" {

ZelScreenType ZelScreen_typeFromCString(const char *text)
{
	for (ZelScreenType type = 0; text && type < typeCount; ++type)
		if (strcmp(text, typeTexts[type]) == 0)
			return type;
	return ZelScreenType_Active;
}

const char *ZelScreen_cStringForType(ZelScreenType type)
{
	return type >= 0 && type < typeCount ? typeTexts[type] : typeTexts[ZelScreenType_Active];
}

ZelScreen ZelScreen_makeFromJson(json_object *js)
{
	ZelScreen screen = {};
	screen.id = -1;
	json_object *member;
	if (json_object_object_get_ex(js, "type", &member))
		screen.type = ZelScreen_typeFromCString(json_object_get_string(member));
	if (json_object_object_get_ex(js, "id", &member))
		screen.id = ZelInteger_makeFromJson(member);
	screen.name = json_object_object_get_ex(js, "name", &member) ? ZelText_makeFromJson(member) : ZelText_make("");
	return screen;
}

json_object *ZelScreen_getJson(ZelScreen screen)
{
	json_object *js = json_object_new_object();
	json_object_object_add(js, "type", json_object_new_string(ZelScreen_cStringForType(screen.type)));
	if (screen.type == ZelScreenType_MatchName)
		json_object_object_add(js, "name", ZelText_getJson(screen.name));
	else if (screen.type == ZelScreenType_MatchId)
		json_object_object_add(js, "id", ZelInteger_getJson(screen.id));
	return js;
}

char *ZelScreen_getSummary(ZelScreen screen)
{
	if (screen.isRealized)
		return ZelText_format("Screen \"%s\"<br>%lld x %lld points<br>%lld x %lld DPI", screen.name ? screen.name : "",
							  (long long)screen.width, (long long)screen.height, (long long)screen.dpiHorizontal,
							  (long long)screen.dpiVertical);
	switch (screen.type)
	{
	case ZelScreenType_Active: return ZelText_format("The screen with the active window.");
	case ZelScreenType_Primary: return ZelText_format("The primary screen (with the menu bar).");
	case ZelScreenType_Secondary: return ZelText_format("A secondary screen.");
	case ZelScreenType_MatchName:
		return ZelText_format("The first screen whose name contains \"%s\"", screen.name ? screen.name : "");
	case ZelScreenType_MatchId: return ZelText_format("Screen #%lld", (long long)screen.id);
	default: return ZelText_format("(unknown)");
	}
}

ZEL_TYPE_STRING_MEMBERS(ZelScreen)

void ZelScreen_retain(ZelScreen screen)
{
	ZelRetain(screen.name);
}

void ZelScreen_release(ZelScreen screen)
{
	ZelRelease(screen.name);
}

bool ZelScreen_areEqual(ZelScreen a, ZelScreen b)
{
	return a.id == b.id && ZelText_areEqual(a.name, b.name) && a.isRealized == b.isRealized
		&& ZelPoint2d_areEqual(a.topLeft, b.topLeft) && a.width == b.width && a.height == b.height
		&& a.dpiHorizontal == b.dpiHorizontal && a.dpiVertical == b.dpiVertical;
}

ZelScreen ZelScreen_getActive(void)
{
	return attachedScreen([](size_t count, size_t active) { return active < count ? active : 0; });
}

ZelScreen ZelScreen_getPrimary(void)
{
	return attachedScreen([](size_t, size_t) { return size_t(0); });
}

ZelScreen ZelScreen_getSecondary(void)
{
	return attachedScreen([](size_t count, size_t) { return count > 1 ? size_t(1) : size_t(0); });
}

ZelList_ZelScreen ZelScreen_getList(void)
{
	startShellOnce();
	ZelList_ZelScreen list = ZelListCreate_ZelScreen();
	std::lock_guard guard(mirror().lock);
	for (const Attached &attached : mirror().screens)
		ZelListAppendValue_ZelScreen(list, copyOf(attached));
	return list;
}

bool ZelScreen_realize(ZelScreen request, ZelScreen *realized)
{
	if (request.isRealized)
	{
		*realized = withFreshName(request);
		return true;
	}
	switch (request.type)
	{
	case ZelScreenType_Active: *realized = ZelScreen_getActive(); return true;
	case ZelScreenType_Primary: *realized = ZelScreen_getPrimary(); return true;
	case ZelScreenType_Secondary: *realized = ZelScreen_getSecondary(); return true;
	case ZelScreenType_MatchId:
	case ZelScreenType_MatchName: break;
	default: return false;
	}

	startShellOnce();
	std::lock_guard guard(mirror().lock);
	for (const Attached &attached : mirror().screens)
	{
		bool isMatch = request.type == ZelScreenType_MatchId
						 ? attached.screen.id == request.id
						 : strstr(attached.name.c_str(), request.name ? request.name : "") != nullptr;
		if (isMatch)
		{
			*realized = copyOf(attached);
			realized->type = ZelScreenType_MatchId;
			return true;
		}
	}
	return false;
}

void ZelScreen_setAttached(const ZelScreen *screens, size_t count, size_t activeIndex)
{
	std::vector<Attached> stored;
	stored.reserve(count);
	for (size_t i = 0; i < count; ++i)
	{
		stored.push_back({screens[i], screens[i].name ? screens[i].name : ""});
		stored.back().screen.name = nullptr;
	}
	// The old screens are freed once the lock is dropped.
	std::lock_guard guard(mirror().lock);
	mirror().screens.swap(stored);
	mirror().activeIndex = activeIndex;
	mirror().isFilled = true;
}

}
