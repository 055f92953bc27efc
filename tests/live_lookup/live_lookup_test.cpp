/* Holders that read an object from its {"pointer": address} JSON and keep it, raced against the
 * object's last release on another thread: they either hold a live object or get none, never a
 * freed one, and every reference they take is given back. */
#include "composition/graph.h"
#include "composition/port_types.h"
#include "platform/heap/ZelHeap.h"
#include "tests/test_support.h"
#include "type/image.h"
#include "type/layer.h"
#include "type/list/list.h"
#include "type/rendered_layers.h"
#include "type/rss_item.h"
#include "type/scene_object.h"
#include "type/shader.h"
#include "type/window_reference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

namespace
{
using namespace zel::composition;

using Alive = bool (*)(const void *); // whether an object is what its holder stored, not freed

constexpr uint64_t StandInMark = 0x57494e44;

// What a window is to the registry: a heap object that leaves the registry when it is destroyed.
struct StandInWindow
{
	uint64_t mark = StandInMark;
};

void destroyStandIn(void *pointer)
{
	ZelWindowReference_unregisterWindow(pointer);
	auto *window = static_cast<StandInWindow *>(pointer);
	window->mark = 0;
	delete window;
}

// Made with one reference, the test's.
void *makeStandInWindow()
{
	auto *window = new StandInWindow;
	ZelRegister(window, destroyStandIn);
	ZelWindowReference_registerWindow(window);
	ZelRetain(window);
	return window;
}

// An image of texture 0 takes nothing from GL or the texture pool.
void *makeImage()
{
	ZelImage image = ZelImage_make(0, GL_RGBA, 3, 1);
	ZelRetain(image);
	return image;
}

void *makeShader()
{
	ZelShader shader = ZelShader_make("held");
	ZelRetain(shader);
	return shader;
}

void *makeMesh()
{
	ZelMesh mesh = ZelMesh_make(2);
	ZelRetain(mesh);
	return mesh;
}

bool isStandIn(const void *object) { return static_cast<const StandInWindow *>(object)->mark == StandInMark; }
bool isImage(const void *object) { return static_cast<const _ZelImage *>(object)->pixelsWide == 3; }
bool isShader(const void *object) { return static_cast<const _ZelShader *>(object)->objectScale == 1; }
bool isMesh(const void *object) { return static_cast<ZelMesh>(const_cast<void *>(object))->submeshCount == 2; }

const PortTypeOperations *operationsOf(std::string_view typeName)
{
	for (uint64_t index = 0; index < EventOnlyType; ++index)
		if (portTypes[index].name == typeName)
			return portTypeOperations(index);
	return nullptr;
}

/* A port set of the type: stores the value read from the text, checks the object it holds, releases
 * the value. False when it held no object. */
template <typename T>
bool setPort(const char *typeName, const std::string &text, const void *(*objectIn)(const T &),
			 Alive isAlive)
{
	const PortTypeOperations *type = operationsOf(typeName);
	T value{};
	type->retainFromString(&value, text.c_str());
	const void *object = objectIn(value);
	if (object)
	{
		EXPECT_TRUE(isAlive(object));
	}
	type->release(&value);
	return object;
}

// A list read from JSON holding one element, released once its object is checked.
template <typename List, typename T>
bool readList(const std::string &text, List (*makeFromString)(const char *), T (*get)(List, uint64_t),
			  const void *(*objectIn)(const T &), Alive isAlive)
{
	List list = makeFromString(("[" + text + "]").c_str());
	ZelRetain(list);
	const void *object = objectIn(get(list, 1));
	if (object)
	{
		EXPECT_TRUE(isAlive(object));
	}
	ZelRelease(list);
	return object;
}

const void *itself(void *const &object) { return object; }
const void *imageOf(const ZelImage &image) { return image; }
const void *windowOf(const ZelRenderedLayers &layers) { return layers.window; }
const void *imageOf(const ZelRssItem &item) { return item.image; }
const void *shaderOf(const ZelLayer &layer) { return layer.sceneObject.shader; }
const void *meshOf(const ZelLayer &layer) { return layer.sceneObject.mesh; }
const void *childShaderOf(const ZelRenderedLayers &layers)
{
	ZelList_ZelSceneObject children = layers.rootSceneObject.childObjects;
	return ZelListGetCount_ZelSceneObject(children) ? ZelListGetValue_ZelSceneObject(children, 1).shader : nullptr;
}
std::string inWindow(const char *json) { return "{\"window\": " + std::string(json) + "}"; }
std::string inImage(const char *json) { return "{\"image\": " + std::string(json) + "}"; }
std::string meshObjectWith(const char *key, const char *json)
{
	return "{\"type\": \"mesh\", \"" + std::string(key) + "\": " + json + "}";
}
std::string inChild(const char *json)
{
	return "{\"rootSceneObject\": {\"type\": \"group\", \"childObjects\": [" + meshObjectWith("shader", json) + "]}}";
}

void *readWindow(json_object *js) { return ZelWindowReference_makeFromJson(js); }
void *readImage(json_object *js) { return ZelImage_makeFromJson(js); }
void *readShader(json_object *js) { return ZelShader_makeFromJson(js); }
void *readMesh(json_object *js) { return ZelMesh_makeFromJson(js); }

struct Holder
{
	const char *testName;
	void *(*make)();
	Alive isAlive;
	bool (*read)(const char *json, Alive isAlive);
	void *(*readFromJson)(json_object *js); // the type's own reader, which retains nothing
};
const Holder holders[] = {
	{"WindowPort", makeStandInWindow, isStandIn,
	 [](const char *json, Alive alive) { return setPort<void *>("ZelWindowReference", json, itself, alive); },
	 readWindow},
	{"RenderedLayersPort", makeStandInWindow, isStandIn,
	 [](const char *json, Alive alive) { return setPort("ZelRenderedLayers", inWindow(json), windowOf, alive); },
	 readWindow},
	{"ImagePort", makeImage, isImage,
	 [](const char *json, Alive alive) { return setPort<ZelImage>("ZelImage", json, imageOf, alive); }, readImage},
	{"ImageList", makeImage, isImage,
	 [](const char *json, Alive alive) {
		 return readList(json, ZelList_ZelImage_makeFromString, ZelListGetValue_ZelImage, imageOf, alive);
	 },
	 readImage},
	{"RssItemPort", makeImage, isImage,
	 [](const char *json, Alive alive) { return setPort<ZelRssItem>("ZelRssItem", inImage(json), imageOf, alive); },
	 readImage},
	{"RssItemList", makeImage, isImage,
	 [](const char *json, Alive alive) {
		 return readList(inImage(json), ZelList_ZelRssItem_makeFromString, ZelListGetValue_ZelRssItem, imageOf, alive);
	 },
	 readImage},
	{"LayerPortShader", makeShader, isShader,
	 [](const char *json, Alive alive) {
		 return setPort<ZelLayer>("ZelLayer", meshObjectWith("shader", json), shaderOf, alive);
	 },
	 readShader},
	{"LayerPortMesh", makeMesh, isMesh,
	 [](const char *json, Alive alive) {
		 return setPort<ZelLayer>("ZelLayer", meshObjectWith("mesh", json), meshOf, alive);
	 },
	 readMesh},
	{"RenderedLayersChildShader", makeShader, isShader,
	 [](const char *json, Alive alive) {
		 return setPort<ZelRenderedLayers>("ZelRenderedLayers", inChild(json), childShaderOf, alive);
	 },
	 readShader},
};

void PrintTo(const Holder &holder, std::ostream *out) { *out << holder.testName; }

std::string pointerJson(const void *object)
{
	return "{\"pointer\": " + std::to_string(reinterpret_cast<intptr_t>(object)) + "}";
}

class LiveLookup : public testing::TestWithParam<Holder>
{
};

TEST_P(LiveLookup, AHolderRacingTheLastReleaseHoldsALiveObjectOrNone)
{
	const Holder &holder = GetParam();
	size_t liveBefore = heapLiveObjects();
	for (int round = 0; round < 300; ++round)
	{
		void *object = holder.make();
		std::string json = pointerJson(object);
		std::atomic<bool> held{false};
		std::thread releaser([&] {
			while (!held.load())
				std::this_thread::yield();
			ZelRelease(object);
		});
		// Reads until the object is gone. Nothing else of its kind is made meanwhile, so its
		// address names no other object.
		while (holder.read(json.c_str(), holder.isAlive))
			held.store(true);
		held.store(true);
		releaser.join();
	}
	EXPECT_EQ(heapLiveObjects(), liveBefore);
}

TEST_P(LiveLookup, AHolderGivesBackWhatItTakesAndTheTypesReaderTakesNothing)
{
	const Holder &holder = GetParam();
	int notAnObject = 0;
	size_t liveBefore = heapLiveObjects();
	void *object = holder.make();
	EXPECT_TRUE(holder.read(pointerJson(object).c_str(), holder.isAlive));
	EXPECT_FALSE(holder.read(pointerJson(&notAnObject).c_str(), holder.isAlive));
	EXPECT_EQ(ZelRetain(object), 2) << "only the test's reference is left";
	ZelRelease(object);

	json_object *js = json_tokener_parse(pointerJson(object).c_str());
	EXPECT_EQ(holder.readFromJson(js), object);
	EXPECT_EQ(ZelRetain(object), 2) << "a value read from JSON alone is not retained";
	ZelRelease(object);
	json_object_put(js);

	ZelRelease(object);
	EXPECT_EQ(heapLiveObjects(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(Holders, LiveLookup, testing::ValuesIn(holders),
						 [](const testing::TestParamInfo<Holder> &info) { return std::string(info.param.testName); });
} // namespace
