/* What the scene-object tests share: the headless GL of the image tests (built-in meshes upload
 * themselves), reference counts read from the heap, texts taken over from malloc, and small trees. */
#ifndef ZEL_TESTS_SCENE_OBJECT_SCENE_TEST_H
#define ZEL_TESTS_SCENE_OBJECT_SCENE_TEST_H

#include "tests/image/gl_test.h"

#include "type/list/list.h"
#include "type/scene_object.h"

#include "platform/heap/ZelHeap.h"
#include "tests/test_support.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace scenetest
{
/* The heap's count of references on a registered pointer; -1 once it is freed (or never was). Only
 * for held objects: probing one that nobody holds frees it. */
inline int refs(const void *pointer)
{
	int count = ZelRetain(pointer);
	if (count < 0)
		return -1;
	ZelRelease(pointer);
	return count - 1;
}

/* How many non-singleton objects the heap holds now. */
inline std::string take(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

inline std::string str(ZelText text)
{
	return text ? text : "(null)";
}

inline ZelTransform translated(float x, float y, float z)
{
	return ZelTransform_makeEuler(ZelPoint3d_make(x, y, z), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 1));
}

/* A registered, unretained list holding the objects. */
inline ZelList_ZelSceneObject listOf(std::initializer_list<ZelSceneObject> objects)
{
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	for (ZelSceneObject o : objects)
		ZelListAppendValue_ZelSceneObject(list, o);
	return list;
}

inline ZelSceneObject named(ZelSceneObject object, const char *name)
{
	object.name = ZelText_make(name);
	return object;
}

inline ZelSceneObject group(const char *name, std::initializer_list<ZelSceneObject> children,
							ZelTransform transform = ZelTransform_makeIdentity())
{
	ZelSceneObject o = ZelSceneObject_makeGroup(listOf(children), transform);
	return name ? named(o, name) : o;
}

inline ZelSceneObject child(ZelSceneObject object, uint64_t index)
{
	return ZelListGetValue_ZelSceneObject(object.childObjects, index);
}

inline testing::AssertionResult near3(ZelPoint3d actual, ZelPoint3d expected, float tolerance = 1e-5f)
{
	if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
		std::fabs(actual.z - expected.z) <= tolerance)
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
									   << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

/* Retains the tree as its holder does for the test's length. */
struct Held
{
	ZelSceneObject object;
	explicit Held(ZelSceneObject o) : object(o) { ZelSceneObject_retain(object); }
	~Held() { ZelSceneObject_release(object); }
	Held(const Held &) = delete;
	Held &operator=(const Held &) = delete;
};
} // namespace scenetest

#endif
