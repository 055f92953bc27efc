/* Round: lround's result is unspecified for not-a-number and for values out of range, which a
 * runner or an expression can set, so those are pinned down here. */
#include "node/math_round.h"

#include "type/type.h"

#include <cmath>
#include <cstdint>

ZEL_MODULE_DETAILS(zel_math_round,
				   R"({ "title" : "Round", "keywords" : [ "nearest", "integer", "whole", "truncate", "math" ], )"
				   R"("version" : "2.0.0", "node" : { "isInterface" : false } })")

extern "C" void zel_math_round__nodeEvent(ZelReal real, ZelInteger *rounded)
{
	double r = std::round(real);
	if (std::isnan(r))
		*rounded = 0;
	else if (r >= 9223372036854775808.0)
		*rounded = INT64_MAX;
	else if (r <= -9223372036854775808.0)
		*rounded = INT64_MIN;
	else
		*rounded = (ZelInteger)r;
}
