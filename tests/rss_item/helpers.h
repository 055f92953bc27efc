/* What the RSS item and drag event tests share: taking malloc'd texts, heap parts with a counting
 * destructor, and a recorder of the reference-counting calls that reach the heap. */
#ifndef ZEL_TESTS_RSS_ITEM_HELPERS_H
#define ZEL_TESTS_RSS_ITEM_HELPERS_H

#include "platform/heap/ZelHeap.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The text of a malloc'd string, which is freed.
inline std::string take(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

// A value made and never retained is disposed of by a retain followed by a release.
inline void dispose(const void *pointer)
{
	ZelRetain(pointer);
	ZelRelease(pointer);
}

/* Heap parts registered with a destructor that notes each destruction in order. The heap only sees
 * addresses, so a part stands for a text, an image or a list alike where only counting matters. */
struct CountedParts
{
	static inline std::vector<const void *> destroyed;
	std::vector<char *> made;

	static void destroy(void *part)
	{
		destroyed.push_back(part);
		free(part);
	}
	// A registered, unretained text.
	char *make(const char *text)
	{
		char *part = strdup(text);
		ZelRegisterF(part, destroy, __FILE__, __LINE__, __func__, "part");
		made.push_back(part);
		return part;
	}
};

/* The ZelRetain ('+') and ZelRelease ('-') calls made while a Recording lives on this thread. */
struct Recording
{
	std::vector<std::pair<char, const void *>> calls;
	Recording();
	~Recording();
	Recording(const Recording &) = delete;
	Recording &operator=(const Recording &) = delete;
};

#endif
