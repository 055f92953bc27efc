/* The table of typed-list instances, and their handle types. Element headers that only name a list
 * type (a getAllowedValues result, a record field) include this file; type/list/list.h declares the
 * operations. */
#ifndef ZEL_TYPE_LIST_INSTANCES_H
#define ZEL_TYPE_LIST_INSTANCES_H

/* One line per instance: X(element type, how the list holds references on its elements, order).
 *   None: plain values, nothing counted.
 *   Heap: ZelRetain/ZelRelease of the element pointer itself.
 *   Member: the element type's own _retain/_release.
 *   Ordered: the element type has _areEqual and _isLessThan, so the list gets Sort, _areEqual and
 *   _isLessThan; Unordered: it has not.
 * Instances whose element types come with the graphics, window and feed modules join this table, one
 * line each, as those types land. */
#define ZEL_LIST_INSTANCES(X)                   \
	X(ZelInteger, None, Ordered)                \
	X(ZelAnchor, None, Unordered)               \
	X(ZelBlendMode, None, Unordered)            \
	X(ZelBoolean, None, Unordered)              \
	X(ZelColor, None, Ordered)                  \
	X(ZelCoordinateUnit, None, Ordered)         \
	X(ZelCursor, None, Unordered)               \
	X(ZelHorizontalAlignment, None, Ordered)    \
	X(ZelImage, Heap, Unordered)                \
	X(ZelImageColorDepth, None, Unordered)      \
	X(ZelImageWrapMode, None, Unordered)        \
	X(ZelLayer, Member, Unordered)              \
	X(ZelModifierKey, None, Unordered)          \
	X(ZelMouseButton, None, Unordered)          \
	X(ZelMultisample, None, Ordered)            \
	X(ZelPoint2d, None, Unordered)              \
	X(ZelPoint3d, None, Unordered)              \
	X(ZelReal, None, Ordered)                   \
	X(ZelRssItem, Member, Unordered)            \
	X(ZelSceneObject, Member, Unordered)        \
	X(ZelScreen, Member, Unordered)             \
	X(ZelSizingMode, None, Unordered)           \
	X(ZelText, Heap, Ordered)                   \
	X(ZelTextCase, None, Unordered)             \
	X(ZelUrl, Member, Ordered)                  \
	X(ZelTime, None, Ordered)                   \
	X(ZelTimeUnit, None, Ordered)               \
	X(ZelVerticalAlignment, None, Ordered)      \
	X(ZelWindowProperty, Member, Unordered)     \
	X(ZelWrapMode, None, Unordered)

/* A list is a handle to an opaque record of its own per instance (lists of ZelTime and of ZelReal
 * hold the same C type but are different types). */
#define ZEL_LIST_HANDLE(T, refs, order) typedef struct ZelList_##T##_struct *ZelList_##T;
ZEL_LIST_INSTANCES(ZEL_LIST_HANDLE)
#undef ZEL_LIST_HANDLE

#endif
