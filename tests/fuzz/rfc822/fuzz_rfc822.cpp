/* Feeds arbitrary text to the RFC 822 date reader, as an RSS feed's publication dates would, and
 * summarises whatever time comes out (which goes through the calendar conversion). */
#include "type/time.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Feeds give NUL-terminated texts; an inner NUL ends the text as it would there.
	std::string text(reinterpret_cast<const char *>(data), size);
	ZelTime t = ZelTime_makeFromRFC822(text.c_str());
	free(ZelTime_getSummary(t));
	return 0;
}
