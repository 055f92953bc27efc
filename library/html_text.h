/* HTML reduced to its text with libxml2's forgiving HTML parser. This module also owns the
 * process's one libxml2 initialisation, which runs before main and which the feed parser relies on. */
#ifndef ZEL_LIBRARY_HTML_TEXT_H
#define ZEL_LIBRARY_HTML_TEXT_H

#include "type/text.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The text content of html without markup, style or script contents, character references decoded;
 * no line breaks added, white space kept as it is. Text with neither '&' nor '<' comes back as a
 * copy unparsed. A new registered text nobody has retained; NULL for NULL or an unparsable input. */
ZelText ZelText_removeHtml(ZelText html);

extern char *ZelTextHtml__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
