/* Texts for platform status codes in log messages: the few codes the file services report by
 * name, four-character codes as such, the rest as numbers. */
#include "type/os_status.h"

#include "type/text.h"
#include "type/type.h"

#include <cstring>

ZEL_MODULE_DETAILS(ZelOsStatus, "{ \"title\" : \"ZelOsStatus\", \"dependencies\" : [ \"CoreFoundation.framework\" ] }")

extern "C" char *ZelOsStatus_getText(int32_t status)
{
	static const struct
	{
		int32_t status;
		const char *text;
	} named[] = {
		{0, "(no error)"},
		{-37, "Bad file name"},
		{-43, "File not found"},
	};
	for (const auto &n : named)
		if (n.status == status)
			return strdup(n.text);

	uint32_t code = static_cast<uint32_t>(status);
	char characters[4];
	for (int i = 0; i < 4; ++i)
	{
		unsigned char byte = (code >> (24 - 8 * i)) & 0xff;
		if (byte < 0x20 || byte > 0x7e)
			return ZelText_format("%d", status);
		characters[i] = static_cast<char>(byte);
	}
	return ZelText_format("'%.4s'", characters);
}
