/* Convert Integer to Real Number: the type converter between the two number ports. */
#include "node/type_integer_real.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_type_integer_real,
				   R"({ "title" : "Convert Integer to Real Number", "keywords" : [ "convert", "number", )"
				   R"("double", "float" ], "version" : "1.0.0", "node" : { "isInterface" : false } })")

extern "C" void zel_type_integer_real__nodeEvent(ZelInteger integer, ZelReal *real)
{
	*real = (ZelReal)integer;
}
