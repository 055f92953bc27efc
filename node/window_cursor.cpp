/* Change Mouse Cursor: written in place, so the output's other (unused) fields keep their
 * references and the caller's retain-then-release leaves them balanced. */
#include "node/window_cursor.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_window_cursor,
				   R"({ "title" : "Change Mouse Cursor", "keywords" : [ "pointer", "arrow", "hide", "crosshair", )"
				   R"("hand", "window" ], "version" : "1.0.0", "node" : { "isInterface" : false } })")

extern "C" void zel_window_cursor__nodeEvent(ZelCursor cursor, ZelWindowProperty *property)
{
	property->type = ZelWindowProperty_Cursor;
	property->cursor = cursor;
}
