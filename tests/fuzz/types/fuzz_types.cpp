/* Feeds arbitrary text to the string reader of every port type and list type, then writes the value
 * back, summarises it, and takes and drops a reference as a holder would. Input: one byte that picks
 * the type from the table below, then the text (cut at the first NUL, as callers pass C strings). */
#include "type/anchor.h"
#include "type/boolean.h"
#include "type/color.h"
#include "type/dictionary.h"
#include "type/enumerations.h"
#include "type/font.h"
#include "type/image_color_depth.h"
#include "type/drag_event.h"
#include "type/scene_object.h"
#include "type/layer.h"
#include "type/rendered_layers.h"
#include "type/window_reference.h"
#include "type/window_property.h"
#include "type/screen.h"
#include "type/math_expression_list.h"
#include "type/integer.h"
#include "type/list/list.h"
#include "type/point.h"
#include "type/real.h"
#include "type/text.h"
#include "type/time.h"
#include "type/time_unit.h"
#include "type/transform.h"
#include "type/transform2d.h"
#include "type/url.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <typename T, T (*makeFromString)(const char *), char *(*getString)(T), char *(*getSummary)(T),
		  void (*retain)(T), void (*release)(T)>
void exercise(const char *text)
{
	T value = makeFromString(text);
	retain(value);
	free(getString(value));
	free(getSummary(value));
	release(value);
}

using Exercise = void (*)(const char *);

// Reading an image makes a texture, which needs a GL context; the graphics tests cover it.
template <typename T>
constexpr bool needsGpu = false;
template <>
constexpr bool needsGpu<ZelList_ZelImage> = true;
template <>
constexpr bool needsGpu<ZelList_ZelRssItem> = true;  // an item's "image" key makes a texture

#define ZEL_FUZZ_TYPE(T) exercise<T, T##_makeFromString, T##_getString, T##_getSummary, T##_retain, T##_release>
#define ZEL_FUZZ_LIST(T, refs, order) needsGpu<ZelList_##T> ? nullptr : ZEL_FUZZ_TYPE(ZelList_##T),

// The corpus picks types by position: a new element type goes at the end of the first part.
const Exercise table[] = {
	ZEL_FUZZ_TYPE(ZelText),
	ZEL_FUZZ_TYPE(ZelUrl),
	ZEL_FUZZ_TYPE(ZelInteger),
	ZEL_FUZZ_TYPE(ZelReal),
	ZEL_FUZZ_TYPE(ZelBoolean),
	ZEL_FUZZ_TYPE(ZelPoint2d),
	ZEL_FUZZ_TYPE(ZelPoint3d),
	ZEL_FUZZ_TYPE(ZelPoint4d),
	ZEL_FUZZ_TYPE(ZelColor),
	ZEL_FUZZ_TYPE(ZelAnchor),
	ZEL_FUZZ_TYPE(ZelTransform2d),
	ZEL_FUZZ_TYPE(ZelTransform),
	ZEL_FUZZ_TYPE(ZelFont),
	ZEL_FUZZ_TYPE(ZelDictionary_ZelText_ZelReal),
	ZEL_FUZZ_TYPE(ZelTime),
	ZEL_FUZZ_TYPE(ZelTimeUnit),
	ZEL_FUZZ_TYPE(ZelSizingMode),
	ZEL_FUZZ_TYPE(ZelMultisample),
	ZEL_FUZZ_TYPE(ZelBlendMode),
	ZEL_FUZZ_TYPE(ZelCoordinateUnit),
	ZEL_FUZZ_TYPE(ZelCursor),
	ZEL_FUZZ_TYPE(ZelHorizontalAlignment),
	ZEL_FUZZ_TYPE(ZelVerticalAlignment),
	ZEL_FUZZ_TYPE(ZelImageWrapMode),
	ZEL_FUZZ_TYPE(ZelModifierKey),
	ZEL_FUZZ_TYPE(ZelTextCase),
	ZEL_FUZZ_TYPE(ZelWrapMode),
	ZEL_FUZZ_TYPE(ZelMouseButton),
	ZEL_FUZZ_TYPE(ZelImageColorDepth),
	ZEL_FUZZ_TYPE(ZelDragEvent),
	ZEL_FUZZ_TYPE(ZelSceneObject),
	ZEL_FUZZ_TYPE(ZelLayer),
	ZEL_FUZZ_TYPE(ZelRenderedLayers),
	ZEL_FUZZ_TYPE(ZelWindowReference),
	ZEL_FUZZ_TYPE(ZelWindowProperty),
	ZEL_FUZZ_TYPE(ZelScreen),
	ZEL_FUZZ_TYPE(ZelMathExpressionList),
	ZEL_LIST_INSTANCES(ZEL_FUZZ_LIST)
};

const std::vector<Exercise> &types()
{
	static const std::vector<Exercise> usable = [] {
		std::vector<Exercise> entries;
		for (Exercise entry : table)
			if (entry)
				entries.push_back(entry);
		return entries;
	}();
	return usable;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size == 0)
		return 0;
	std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
	types()[data[0] % types().size()](text.c_str());
	return 0;
}
