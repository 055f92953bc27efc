/* The PortTypeIndex table: one row per type, in index order, each made from the type's own functions
 * by name. */
#include "composition/port_types.h"

#include "composition/graph.h"
#include "type/anchor.h"
#include "type/boolean.h"
#include "type/dictionary.h"
#include "type/enumerations.h"
#include "type/image.h"
#include "type/image_interprocess.h"
#include "type/integer.h"
#include "type/layer.h"
#include "type/list/list.h"
#include "type/math_expression_list.h"
#include "type/point.h"
#include "type/real.h"
#include "type/rendered_layers.h"
#include "type/retained_json.h"
#include "type/rss_item.h"
#include "type/screen.h"
#include "type/text.h"
#include "type/time.h"
#include "type/type.h"
#include "type/window_property.h"
#include "type/window_reference.h"

#include <cstring>
#include <string_view>

namespace zel::composition
{
namespace
{
// Gives each port type one row of function pointers, so that code holding only a buffer and a type
// index can handle the value without knowing its type. A single type list is expanded several
// times, into names, sizes and the rows themselves, and the first two let the compiler check order
// and size before the table is used. Look-ups go through portTypeOperations, and replacePortValue
// builds on it to swap a stored value.
template <typename T> const T &valueIn(const void *buffer) { return *static_cast<const T *>(buffer); }

// Token pasting picks the functions, so ZelReal yields ZelReal_retain, ZelReal_getSummary and so
// on; a new type needs the whole set. The parser overwrites the buffer without releasing what it
// held, so a caller keeps the old bytes aside first.
#define ZEL_PORT_TYPE_ROW(T, interprocess)                                                           \
	PortTypeOperations{                                                                              \
		sizeof(T),                                                                                   \
		[](void *buffer, const char *jsonText) {                                                     \
			*static_cast<T *>(buffer) = zelMakeFromString<T>(jsonText, [](json_object *js) {          \
				return zel::retainFromJson(js, T##_makeFromJson, T##_retain);                        \
			});                                                                                      \
		},                                                                                           \
		[](const void *buffer) { T##_retain(valueIn<T>(buffer)); },                                  \
		[](const void *buffer) { T##_release(valueIn<T>(buffer)); },                                 \
		[](const void *buffer) { return T##_getSummary(valueIn<T>(buffer)); },                       \
		[](const void *buffer) { return T##_getString(valueIn<T>(buffer)); },                        \
		[](const void *buffer) { return T##_##interprocess(valueIn<T>(buffer)); },                   \
	}
#define ZEL_PORT_TYPE(T) ZEL_PORT_TYPE_ROW(T, getString),
#define ZEL_PORT_TYPE_WITH_INTERPROCESS_FORM(T) ZEL_PORT_TYPE_ROW(T, getInterprocessString),

/* In PortTypeIndex order (checked against the graph's type table below); I marks the types that have
 * a form for another process. */
#define ZEL_PORT_TYPES(X, I)                                                                                      \
	X(ZelText) X(ZelBoolean) X(ZelList_ZelRssItem) X(ZelList_ZelText) X(ZelList_ZelReal)                       \
	X(ZelDictionary_ZelText_ZelReal) X(ZelReal) X(ZelInteger) I(ZelImage) X(ZelSizingMode) X(ZelList_ZelLayer) \
	X(ZelMultisample) X(ZelList_ZelWindowProperty) I(ZelWindowReference) X(ZelRenderedLayers) X(ZelScreen)     \
	X(ZelPoint2d) X(ZelMathExpressionList) X(ZelCursor) X(ZelWindowProperty) X(ZelWrapMode) X(ZelLayer)        \
	X(ZelRssItem) X(ZelTime) X(ZelAnchor)

#define ZEL_PORT_TYPE_NAME(T) #T,
constexpr const char *rowNames[] = {ZEL_PORT_TYPES(ZEL_PORT_TYPE_NAME, ZEL_PORT_TYPE_NAME)};
#undef ZEL_PORT_TYPE_NAME

// Compares position by position at compile time. The list has 25 names, so EventOnlyType must be
// 25, directly after the last row.
constexpr bool namesMatchTheGraph()
{
	for (size_t index = 0; index < std::size(rowNames); ++index)
		if (std::string_view(rowNames[index]) != portTypes[index].name)
			return false;
	return std::size(rowNames) == EventOnlyType;
}
static_assert(namesMatchTheGraph(), "the rows follow the graph's PortTypeIndex order");

#define ZEL_PORT_TYPE_SIZE(T) sizeof(T),
constexpr size_t sizes[] = {ZEL_PORT_TYPES(ZEL_PORT_TYPE_SIZE, ZEL_PORT_TYPE_SIZE)};
#undef ZEL_PORT_TYPE_SIZE
// KeptValue holds a fixed 320 bytes and is filled by type->size, so a larger type would overrun
// it; this stops the build instead.
static_assert(*std::max_element(std::begin(sizes), std::end(sizes)) <= MaxPortValueSize);

const PortTypeOperations operations[] = {ZEL_PORT_TYPES(ZEL_PORT_TYPE, ZEL_PORT_TYPE_WITH_INTERPROCESS_FORM)};
static_assert(std::size(operations) == EventOnlyType);
} // namespace

const PortTypeOperations *portTypeOperations(uint64_t typeIndex)
{
	// Index 24 gives the ZelAnchor row, while 25, the event-only index, and anything above give
	// null.
	return typeIndex < std::size(operations) ? &operations[typeIndex] : nullptr;
}

// The buffer must already hold a valid value, because its old bytes are released at the end.
void replacePortValue(void *buffer, const void *value, uint64_t typeIndex)
{
	const PortTypeOperations *type = portTypeOperations(typeIndex);
	if (!type)
		return;
	KeptValue old;
	memcpy(old.bytes, buffer, type->size);
	// Allows `value` to overlap the buffer, or be the buffer itself.
	memmove(buffer, value, type->size);
	// Retaining before releasing matters when old and new share one object: a count of 1 goes to 2
	// and back to 1, where the reverse order would drop it to 0 and free it.
	type->retain(buffer);
	type->release(old.bytes);
}

} // namespace zel::composition
