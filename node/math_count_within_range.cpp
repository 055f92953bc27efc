/* Count within Range: the instance is a cell holding the count. Bounds and steps come from ports a
 * runner can set to anything, so the steps saturate instead of overflowing, and wrapping is left
 * to the integer type, which computes its spans in 128 bits. */
#include "node/math_count_within_range.h"

#include "node/node_class.h"
#include "type/type.h"

ZEL_MODULE_DETAILS(zel_math_countWithinRange_ZelInteger,
				   R"({ "title" : "Count within Range", "keywords" : [ "counter", "increment", "decrement", )"
				   R"("add", "subtract", "wrap", "saturate", "loop" ], "version" : "1.0.0", )"
				   R"("genericTypes" : { "ItemType" : { "compatibleTypes" : [ ] } }, )"
				   R"("node" : { "isInterface" : false } })")

namespace
{
/* Above maximum to maximum, then below minimum to minimum: with the bounds crossed, minimum wins. */
ZelInteger clampStep(ZelInteger count, ZelInteger minimum, ZelInteger maximum)
{
	if (count > maximum)
		count = maximum;
	if (count < minimum)
		count = minimum;
	return count;
}

ZelInteger saturatingAdd(ZelInteger a, ZelInteger b)
{
	ZelInteger sum;
	if (!__builtin_add_overflow(a, b, &sum))
		return sum;
	return b > 0 ? INT64_MAX : INT64_MIN;
}

ZelInteger saturatingSubtract(ZelInteger a, ZelInteger b)
{
	ZelInteger difference;
	if (!__builtin_sub_overflow(a, b, &difference))
		return difference;
	return b < 0 ? INT64_MAX : INT64_MIN;
}
}

extern "C" void *zel_math_countWithinRange_ZelInteger__nodeInstanceInit(ZelInteger setCount)
{
	return ZEL_NODE_INSTANCE_CELL(ZelInteger, setCount, "countState");
}

extern "C" void zel_math_countWithinRange_ZelInteger__nodeInstanceEvent(void **instance, ZelInteger increment,
																		bool incrementEvent, ZelInteger decrement,
																		bool decrementEvent, ZelInteger setCount,
																		bool setCountEvent, ZelInteger minimum,
																		ZelInteger maximum, ZelWrapMode wrapMode,
																		ZelInteger *count)
{
	ZelInteger *countState = static_cast<ZelInteger *>(*instance);
	ZelInteger c = clampStep(*countState, minimum, maximum);
	if (incrementEvent)
		c = saturatingAdd(c, increment);
	if (decrementEvent)
		c = saturatingSubtract(c, decrement);
	if (setCountEvent)
		c = setCount;
	c = wrapMode == ZelWrapMode_Saturate ? clampStep(c, minimum, maximum) : ZelInteger_wrap(c, minimum, maximum);
	*countState = c;
	*count = c;
}

extern "C" void zel_math_countWithinRange_ZelInteger__nodeInstanceFini(void **instance) {}
