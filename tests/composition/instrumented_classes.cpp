/* The instrumented node classes: one recorder, then every class function that the composition calls,
 * under its real name and signature. */
#include "tests/composition/instrumented_classes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "node/dictionary_make.h"
#include "node/event_allow_changes.h"
#include "node/event_fire_on_start.h"
#include "node/event_spin_off.h"
#include "node/image_fetch.h"
#include "node/image_resize.h"
#include "node/layer_arrange_grid.h"
#include "node/layer_make.h"
#include "node/layer_render_window.h"
#include "node/list_enqueue.h"
#include "node/list_get.h"
#include "node/list_make.h"
#include "node/list_shuffle.h"
#include "node/math_calculate.h"
#include "node/math_count_within_range.h"
#include "node/math_round.h"
#include "node/rss_fetch.h"
#include "node/rss_get.h"
#include "node/screen_get.h"
#include "node/type_integer_real.h"
#include "node/window_cursor.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/context.h"
#include "runtime/registry.h"
#include "type/transform2d.h"

namespace instrumented {
namespace {

using namespace zel::composition;

// Guards record, sequence, passed and the two hold flags. heldChanged serves both directions: a
// test waits on it for isHeld, and the held node waits on it for isReleased.
std::mutex recordLock;
std::condition_variable heldChanged;
std::vector<Call> record;
// One counter numbers both entries and returns, so overlap can be read from it: calls numbered 1
// to 3 and 2 to 4 ran at the same time, 1 to 2 and 3 to 4 one after the other.
uint64_t sequence = 0;
bool isHeld = false, isReleased = false;
// Running calls read this without recordLock, so configure() must not be called while one is in
// progress.
Settings settings;
std::atomic<int> walkBudget{0};
std::atomic<int> inProgress{0};
std::atomic<int> instances{0};
// Held while the window's side calls a scheduler and while the class's trigger start and stop
// change them.
std::mutex displayLock;
// Both schedulers are null except between the window class's trigger start and trigger stop.
void (*showedWindowKept)(ZelWindowReference) = nullptr;
void (*requestedFrameKept)(ZelReal) = nullptr;
std::vector<PassedSchedulers> passed;

// A node without outputs gives its first port instead.
const Port &firstOutputOf(const Node &node)
{
	for (const Port &port : portsOf(node.index))
		if (port.direction == Output)
			return port;
	return ports[firstPortOf(node.index)];
}

/* The node a call is for: the only node of its class, or the one whose first output buffer the
 * class was handed. */
int nodeOf(const char *classKey, const void *output)
{
	// With one node of the class, that node is the answer even without an output or a context.
	// With two, only a matching buffer decides, so an Init, which has no output to pass, is
	// recorded with node -1.
	int only = -1, count = 0;
	for (const Node &node : nodes)
		if (!strcmp(node.classKey, classKey))
		{
			only = int(node.index);
			++count;
			NodeContext *context = zelGetNodeContext(CompositionIdentifier, node.index);
			if (output && context &&
				zelGetPortContextData(zelGetNodeContextPortContext(context, firstOutputOf(node).index)) == output)
				return only;
		}
	return count == 1 ? only : -1;
}

// Gives 0 when the node is not known or has no context yet.
uint64_t claimingEventOf(int node)
{
	NodeContext *context = node < 0 ? nullptr : zelGetNodeContext(CompositionIdentifier, uint64_t(node));
	return context ? zelGetNodeContextClaimingEventId(context) : 0;
}

// One call of a class function, recorded on entry and on return; sleeps or waits as set.
class Recorded
{
public:
	// The constructor runs before the body of the class function, so while a node is held or
	// sleeps, its outputs still have their former values.
	Recorded(const char *function, const char *classKey, const void *output = nullptr)
		: node_(nodeOf(classKey, output))
	{
		// Counted before the entry is recorded and given back after the return is, so
		// callsInProgress() includes calls that are held or asleep.
		++inProgress;
		{
			std::lock_guard<std::mutex> lock(recordLock);
			// An index and not a pointer, as the vector may move its elements when other calls are
			// added. It stays valid only while the record is not cleared.
			at_ = record.size();
			// An end of 0 marks a call that has not returned.
			record.push_back(Call{function, node_, std::this_thread::get_id(), claimingEventOf(node_), ++sequence, 0});
		}
		// Only executions sleep or wait: Init, trigger start and stop and Fini run on the test's thread.
		if (node_ < 0 || !strstr(function, "Event"))
			return;
		// isReleased stays true until the next configure(), so after the release later executions
		// of this node pass straight through.
		if (node_ == settings.heldNode)
		{
			std::unique_lock<std::mutex> lock(recordLock);
			isHeld = true;
			heldChanged.notify_all();
			// The wait gives up recordLock, so other nodes go on recording while this one is held.
			heldChanged.wait(lock, [] { return isReleased; });
		}
		// Sleeps without the lock, so calls on other threads can overlap this one.
		std::this_thread::sleep_for(settings.sleeps[node_]);
	}
	~Recorded()
	{
		{
			std::lock_guard<std::mutex> lock(recordLock);
			record[at_].end = ++sequence;
		}
		--inProgress;
	}
	// A call whose node is not known neither keeps its outputs nor replaces its instance.
	bool keepsOutputs() const { return node_ >= 0 && settings.keepsOutputs[node_]; }
	bool replacesInstance() const { return node_ >= 0 && settings.replacesInstance[node_]; }

private:
	int node_;
	size_t at_;
};

/* The instance of every stateful class: a heap object of its own, so that the composition's
 * references to it can be counted, holding what the real class holds. */
struct Instance
{
	// The count of zel.math.countWithinRange.
	ZelInteger count = 0;
	// The text that zel.event.allowChanges last let through, or was initialised with; the instance
	// holds a reference to it.
	ZelText lastValue = nullptr;
	// The layers of zel.list.enqueue, oldest first, held by a reference and limited by
	// maxItemCount.
	ZelList_ZelLayer queue = nullptr;
	ZelInteger maxItemCount = 0;
	// Set by the first trigger start of zel.event.fireOnStart.
	bool hasStarted = false;
};

void releaseHeld(Instance *instance)
{
	ZelRelease(instance->lastValue);
	ZelRelease(instance->queue);
	// Cleared because this can run twice for one instance, in its Fini and again in
	// destroyInstance; the second pass must not release the same objects once more.
	instance->lastValue = nullptr;
	instance->queue = nullptr;
}

// Gives back what an instance still holds: a copy that was replaced has had no Fini.
void destroyInstance(void *pointer)
{
	releaseHeld(static_cast<Instance *>(pointer));
	delete static_cast<Instance *>(pointer);
	--instances;
}

// Registered and not retained, as a class's Init hands it over; retains what it holds.
Instance *makeInstance(Instance values = {})
{
	// The copy is shallow: a replacement shares the text and the queue with the instance it was
	// made from, so each of the two needs its own references to them.
	Instance *instance = new Instance(values);
	ZelRetain(instance->lastValue);
	ZelRetain(instance->queue);
	// destroyInstance runs when the last reference is released, which is also where the count of
	// live instances goes down.
	ZelRegister(instance, destroyInstance);
	++instances;
	return instance;
}

// The instance of the call, replaced by a copy first when the node is told to.
Instance *instanceOf(void **cell, const Recorded &call)
{
	Instance *instance = static_cast<Instance *>(*cell);
	if (call.replacesInstance())
	{
		// The state carries over, so a node acts the same with a new instance. The old one is not
		// released here: that is left to whoever owns the cell.
		instance = makeInstance(*instance);
		*cell = instance;
	}
	return instance;
}

ZelText photoUrl(int photo)
{
	return ZelText_make(("https://photos.example.com/" + std::to_string(photo) + ".jpg").c_str());
}

} // namespace

// Starts a test with an empty record and with the hold armed. The counts of calls in progress and
// of live instances are not reset, as they follow what really exists.
void configure(const Settings &newSettings)
{
	std::lock_guard<std::mutex> lock(recordLock);
	settings = newSettings;
	// Kept apart from the settings because the spin-off node counts it down without the lock.
	walkBudget = newSettings.walkBudget;
	record.clear();
	passed.clear();
	sequence = 0;
	isHeld = isReleased = false;
}

// Lets a test grant more spin-offs, or end them with 0, without clearing the record.
void setWalkBudget(int budget)
{
	walkBudget = budget;
}

std::vector<Call> calls()
{
	// The copy is made under the lock, so the caller can go through it while other calls are
	// recorded.
	std::lock_guard<std::mutex> lock(recordLock);
	return record;
}

// Compares the full C name, such as "zel_rss_fetch__nodeEvent", and keeps the order of entry.
std::vector<Call> callsOf(const std::string &function)
{
	std::vector<Call> found;
	for (const Call &call : calls())
		if (call.function == function)
			found.push_back(call);
	return found;
}

int callsInProgress()
{
	return inProgress;
}

int liveInstances()
{
	return instances;
}

bool waitUntilHeld(std::chrono::milliseconds limit)
{
	std::unique_lock<std::mutex> lock(recordLock);
	// Returns at once if the node has already arrived, and false if the time runs out first.
	// isHeld is not cleared by the release, only by configure().
	return heldChanged.wait_for(lock, limit, [] { return isHeld; });
}

void releaseHeldNode()
{
	std::lock_guard<std::mutex> lock(recordLock);
	// May come before the node arrives: the node then reports itself held and goes on without
	// waiting.
	isReleased = true;
	heldChanged.notify_all();
}

bool refreshDisplay(ZelReal seconds)
{
	// The lock is kept during the scheduler's call, so a trigger stop waits for it to end and
	// nothing is scheduled through a kept pointer afterwards. The scheduler must not itself start
	// or stop the triggers on this thread, as the mutex is not recursive.
	std::lock_guard<std::mutex> lock(displayLock);
	if (requestedFrameKept)
		requestedFrameKept(seconds);
	return requestedFrameKept != nullptr;
}

// Works as refreshDisplay() does; false means that the triggers are stopped and nothing was
// called.
bool showWindow(ZelWindowReference window)
{
	std::lock_guard<std::mutex> lock(displayLock);
	if (showedWindowKept)
		showedWindowKept(window);
	return showedWindowKept != nullptr;
}

std::vector<PassedSchedulers> passedSchedulers()
{
	std::lock_guard<std::mutex> lock(recordLock);
	return passed;
}

} // namespace instrumented

using instrumented::Instance;
using instrumented::Recorded;
using instrumented::instanceOf;
using instrumented::makeInstance;

// Declares a local named call, which lives until the class function returns and so times its whole
// body. __func__ supplies the name that callsOf() and executions() look for.
#define ZEL_RECORDED(key, ...) Recorded call(__func__, key, ##__VA_ARGS__)

extern "C" {

void zel_event_spinOffEvent__nodeEvent(ZelTriggerFunction spunOff)
{
	ZEL_RECORDED("zel.event.spinOffEvent");
	// fetch_sub gives the value before the subtraction: a budget of 2 fires twice, and the third
	// call sees 0 and ends the walk. Without this limit a composition that loops back here would
	// not stop.
	if (instrumented::walkBudget.fetch_sub(1) > 0)
		spunOff();
}

// Neither the expression nor the keys are read: an empty dictionary selects the constant,
// otherwise the first value is divided, so a width of 1280 gives 256. List positions start at 1.
void zel_math_calculate__nodeEvent(ZelMathExpressionList expression, ZelDictionary_ZelText_ZelReal values,
								   ZelReal *result)
{
	ZEL_RECORDED("zel.math.calculate", result);
	if (call.keepsOutputs())
		return;
	// The wall's two expressions: "(2/5)*3" without variables, "PixW/5" of the screen's width.
	*result = ZelListGetCount_ZelReal(values.values) ? ZelListGetValue_ZelReal(values.values, 1) / 5 : 1.2;
}

void zel_window_cursor__nodeEvent(ZelCursor cursor, ZelWindowProperty *property)
{
	ZEL_RECORDED("zel.window.cursor", property);
	if (call.keepsOutputs())
		return;
	// Clears the members that belong to other kinds of property; type tells the reader which one
	// is set.
	ZelWindowProperty made{};
	made.type = ZelWindowProperty_Cursor;
	made.cursor = cursor;
	*property = made;
}

// An execution makes a new list instead of emptying the old one, which other ports may still refer
// to. The other list makers do the same.
void zel_list_make_0_ZelReal__nodeEvent(ZelList_ZelReal *list)
{
	ZEL_RECORDED("zel.list.make.0.ZelReal", list);
	if (!call.keepsOutputs())
		*list = ZelListCreate_ZelReal();
}

void zel_list_make_0_ZelText__nodeEvent(ZelList_ZelText *list)
{
	ZEL_RECORDED("zel.list.make.0.ZelText", list);
	if (!call.keepsOutputs())
		*list = ZelListCreate_ZelText();
}

void zel_list_make_1_ZelReal__nodeEvent(ZelReal item1, ZelList_ZelReal *list)
{
	ZEL_RECORDED("zel.list.make.1.ZelReal", list);
	if (call.keepsOutputs())
		return;
	*list = ZelListCreate_ZelReal();
	ZelListAppendValue_ZelReal(*list, item1);
}

void zel_list_make_1_ZelText__nodeEvent(ZelText item1, ZelList_ZelText *list)
{
	ZEL_RECORDED("zel.list.make.1.ZelText", list);
	if (call.keepsOutputs())
		return;
	*list = ZelListCreate_ZelText();
	ZelListAppendValue_ZelText(*list, item1);
}

void zel_list_make_1_ZelLayer__nodeEvent(ZelLayer item1, ZelList_ZelLayer *list)
{
	ZEL_RECORDED("zel.list.make.1.ZelLayer", list);
	if (call.keepsOutputs())
		return;
	*list = ZelListCreate_ZelLayer();
	ZelListAppendValue_ZelLayer(*list, item1);
}

void zel_list_make_2_ZelWindowProperty__nodeEvent(ZelWindowProperty item1, ZelWindowProperty item2,
												  ZelList_ZelWindowProperty *list)
{
	ZEL_RECORDED("zel.list.make.2.ZelWindowProperty", list);
	if (call.keepsOutputs())
		return;
	*list = ZelListCreate_ZelWindowProperty();
	// The order of the inputs is the order in the list.
	ZelListAppendValue_ZelWindowProperty(*list, item1);
	ZelListAppendValue_ZelWindowProperty(*list, item2);
}

// The dictionary gets copies, so it does not share its lists with the ports that keys and values
// came from.
void zel_dictionary_make_ZelText_ZelReal__nodeEvent(ZelList_ZelText keys, ZelList_ZelReal values,
													ZelDictionary_ZelText_ZelReal *dictionary)
{
	ZEL_RECORDED("zel.dictionary.make.ZelText.ZelReal", dictionary);
	if (!call.keepsOutputs())
		*dictionary = ZelDictionaryCreateWithLists_ZelText_ZelReal(ZelListCopy_ZelText(keys), ZelListCopy_ZelReal(values));
}

void *zel_math_countWithinRange_ZelInteger__nodeInstanceInit(ZelInteger setCount)
{
	ZEL_RECORDED("zel.math.countWithinRange.ZelInteger");
	// Taken as given; the range is applied at the first event.
	return makeInstance({.count = setCount});
}

void zel_math_countWithinRange_ZelInteger__nodeInstanceEvent(void **cell, ZelInteger increment, bool incrementEvent,
															 ZelInteger decrement, bool decrementEvent,
															 ZelInteger setCount, bool setCountEvent,
															 ZelInteger minimum, ZelInteger maximum,
															 ZelWrapMode wrapMode, ZelInteger *count)
{
	ZEL_RECORDED("zel.math.countWithinRange.ZelInteger", count);
	Instance *instance = instanceOf(cell, call);
	// The steps run in a fixed order, so a set overrides an increment or decrement of the same
	// event. With a range of 1 to 20, a count of 20 and an increment of 1 give 21, which is
	// clamped to 20. The minimum must not exceed the maximum, as std::clamp requires.
	ZelInteger c = instance->count;
	if (incrementEvent)
		c += increment;
	if (decrementEvent)
		c -= decrement;
	if (setCountEvent)
		c = setCount;
	instance->count = std::clamp(c, minimum, maximum); // the wall saturates
	// The state has moved on even when the output is kept, so a later execution continues from the
	// new count.
	if (!call.keepsOutputs())
		*count = instance->count;
}

// This instance holds no references, so there is nothing to give back before it is destroyed.
void zel_math_countWithinRange_ZelInteger__nodeInstanceFini(void **cell)
{
	ZEL_RECORDED("zel.math.countWithinRange.ZelInteger");
}

// The address and fetchImages are not used: the feed depends only on feedItemCount, and a count of
// 0 gives an empty list.
void zel_rss_fetch__nodeEvent(ZelText url, ZelBoolean fetchImages, ZelText *title, ZelText *description,
							  ZelList_ZelRssItem *items)
{
	ZEL_RECORDED("zel.rss.fetch", title);
	if (call.keepsOutputs())
		return;
	*title = ZelText_make("Popular photos");
	*description = ZelText_make("The most popular photos of the day");
	*items = ZelListCreate_ZelRssItem();
	for (int photo = 1; photo <= instrumented::settings.feedItemCount; ++photo)
	{
		// Clears the fields that are not set below, among them the image.
		ZelRssItem item{};
		item.title = ZelText_make(("Photo " + std::to_string(photo)).c_str());
		item.author = ZelText_make("Someone");
		item.description = ZelText_make("");
		item.url = ZelText_make(("https://photos.example.com/" + std::to_string(photo)).c_str());
		// Not a number stands for an item without a date, as it does in zel.list.get for an empty
		// list.
		item.dateTime = NAN;
		// Built from the photo's number, so two photos differ in this text and
		// zel.event.allowChanges sees a change from one to the next.
		item.imageUrl = instrumented::photoUrl(photo);
		ZelListAppendValue_ZelRssItem(*items, item);
	}
}

void zel_list_shuffle_ZelRssItem__nodeEvent(ZelList_ZelRssItem list, ZelReal chaos, ZelList_ZelRssItem *shuffledList)
{
	ZEL_RECORDED("zel.list.shuffle.ZelRssItem", shuffledList);
	if (!call.keepsOutputs())
		*shuffledList = ZelListCopy_ZelRssItem(list); // in order, so the walk is known
}

void zel_list_get_ZelRssItem__nodeEvent(ZelList_ZelRssItem list, ZelInteger which, ZelRssItem *item)
{
	ZEL_RECORDED("zel.list.get.ZelRssItem", item);
	if (call.keepsOutputs())
		return;
	uint64_t count = ZelListGetCount_ZelRssItem(list);
	// An empty list needs its own case, because a clamp between 1 and 0 is not defined. Otherwise
	// the position is clamped: of 3 items, 0 gives the first and 7 the third.
	ZelRssItem none{};
	none.dateTime = NAN;
	*item = count ? ZelListGetValue_ZelRssItem(list, uint64_t(std::clamp<ZelInteger>(which, 1, ZelInteger(count))))
				  : none;
}

void zel_rss_get__nodeEvent(ZelRssItem item, ZelText *title, ZelText *author, ZelText *description,
							ZelList_ZelText *categories, ZelText *url, ZelTime *time, ZelText *imageUrl,
							ZelImage *image)
{
	// The fields are handed on as they are, without copies, so the outputs refer to the same texts
	// and image as the item. Only the list of categories is new, and it is empty.
	ZEL_RECORDED("zel.rss.get", title);
	if (call.keepsOutputs())
		return;
	*title = item.title;
	*author = item.author;
	*description = item.description;
	*categories = ZelListCreate_ZelText();
	*url = item.url;
	*time = item.dateTime;
	*imageUrl = item.imageUrl;
	*image = item.image;
}

void *zel_event_allowChanges_ZelText__nodeInstanceInit(ZelText value)
{
	ZEL_RECORDED("zel.event.allowChanges.ZelText");
	// The initial value counts as already seen, so a first event with an equal text does not fire.
	return makeInstance({.lastValue = value});
}

void zel_event_allowChanges_ZelText__nodeInstanceEvent(void **cell, ZelText value, bool valueEvent,
													   ZelText *changedValue, bool *changedValueEvent)
{
	ZEL_RECORDED("zel.event.allowChanges.ZelText", changedValue);
	Instance *instance = instanceOf(cell, call);
	// Compares contents, not pointers. On a match both outputs are left alone, so the event flag
	// keeps what the caller put there; keepsOutputs has no effect on this class.
	if (ZelText_areEqual(instance->lastValue, value))
		return;
	*changedValue = value;
	*changedValueEvent = true;
	// The instance owns one reference: it takes one on the new text and then gives up the one on
	// the old.
	ZelText old = instance->lastValue;
	instance->lastValue = value;
	ZelRetain(value);
	ZelRelease(old);
}

void zel_event_allowChanges_ZelText__nodeInstanceFini(void **cell)
{
	ZEL_RECORDED("zel.event.allowChanges.ZelText");
	// Drops the text now, although the instance itself may live on while something still refers to
	// it.
	instrumented::releaseHeld(static_cast<Instance *>(*cell));
}

void zel_image_fetch__nodeEvent(ZelText url, ZelImage *image)
{
	ZEL_RECORDED("zel.image.fetch", image);
	if (!call.keepsOutputs())
		*image = nullptr; // what a fetch that fails gives; nothing here draws it
}

void zel_screen_get__nodeEvent(ZelScreen screen, ZelText *name, ZelPoint2d *topLeft, ZelInteger *width,
							   ZelInteger *height, ZelInteger *dpiHorizontal, ZelInteger *dpiVertical)
{
	// The name is passed because it is the first output, which is what nodeOf() compares; the
	// other classes with several outputs do likewise.
	ZEL_RECORDED("zel.screen.get", name);
	if (call.keepsOutputs())
		return;
	*name = ZelText_make("Test screen");
	*topLeft = ZelPoint2d_make(0, 0);
	*width = 1280;
	*height = 800;
	*dpiHorizontal = *dpiVertical = 72;
}

void zel_type_integer_real__nodeEvent(ZelInteger integer, ZelReal *real)
{
	ZEL_RECORDED("zel.type.integer.real", real);
	if (!call.keepsOutputs())
		*real = ZelReal(integer);
}

void zel_math_round__nodeEvent(ZelReal real, ZelInteger *rounded)
{
	ZEL_RECORDED("zel.math.round", rounded);
	// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
	if (!call.keepsOutputs())
		*rounded = ZelInteger(std::llround(real));
}

void *zel_image_resize__nodeInstanceInit(void)
{
	ZEL_RECORDED("zel.image.resize");
	return makeInstance();
}

void zel_image_resize__nodeInstanceEvent(void **cell, ZelImage image, ZelSizingMode sizingMode, ZelInteger width,
										 ZelInteger height, ZelImage *resizedImage)
{
	ZEL_RECORDED("zel.image.resize", resizedImage);
	// Called only for its effect, which is to replace the instance when the node is told to; the
	// class has no state to read.
	instanceOf(cell, call);
	// Hands on the same image object, null included, whatever the size asked for.
	if (!call.keepsOutputs())
		*resizedImage = image;
}

void zel_image_resize__nodeInstanceFini(void **cell)
{
	ZEL_RECORDED("zel.image.resize");
}

void zel_layer_make__nodeEvent(ZelText name, ZelImage image, ZelAnchor anchor, ZelPoint2d center, ZelReal rotation,
							   ZelReal width, ZelReal opacity, ZelLayer *layer)
{
	ZEL_RECORDED("zel.layer.make", layer);
	// The anchor is not used.
	if (!call.keepsOutputs())
		*layer = ZelLayer_make(name, image, center, rotation, width, opacity);
}

void *zel_list_enqueue_ZelLayer__nodeInstanceInit(ZelInteger maxItemCount)
{
	ZEL_RECORDED("zel.list.enqueue.ZelLayer");
	return makeInstance({.queue = ZelListCreate_ZelLayer(), .maxItemCount = maxItemCount});
}

void zel_list_enqueue_ZelLayer__nodeInstanceEvent(void **cell, ZelInteger maxItemCount, bool maxItemCountEvent,
												  ZelLayer addItem, bool addItemEvent, bool clearListEvent,
												  ZelList_ZelLayer *list)
{
	ZEL_RECORDED("zel.list.enqueue.ZelLayer", list);
	// The order matters: the new limit applies to this event, and clearing comes before adding, so
	// an event with both leaves just the new layer.
	Instance *instance = instanceOf(cell, call);
	if (maxItemCountEvent)
		instance->maxItemCount = maxItemCount;
	if (clearListEvent)
		ZelListRemoveAll_ZelLayer(instance->queue);
	if (addItemEvent)
		ZelListAppendValue_ZelLayer(instance->queue, addItem);
	// Drops the oldest first: with a limit of 3, a fourth layer pushes out the first. A negative
	// limit counts as 0 and empties the queue; converted to unsigned directly, it would be huge
	// and nothing would be dropped.
	while (ZelListGetCount_ZelLayer(instance->queue) > uint64_t(std::max<ZelInteger>(instance->maxItemCount, 0)))
		ZelListRemoveFirstValue_ZelLayer(instance->queue);
	// A copy, because later events change the queue in place while others may still be reading the
	// list that was output.
	if (!call.keepsOutputs())
		*list = ZelListCopy_ZelLayer(instance->queue);
}

void zel_list_enqueue_ZelLayer__nodeInstanceFini(void **cell)
{
	ZEL_RECORDED("zel.list.enqueue.ZelLayer");
	instrumented::releaseHeld(static_cast<Instance *>(*cell));
}

void zel_layer_arrange_grid__nodeEvent(ZelList_ZelLayer layers, ZelBoolean scaleToFit, ZelAnchor anchor,
									   ZelPoint2d center, ZelReal width, ZelInteger columns, ZelReal height,
									   ZelInteger rows, ZelLayer *griddedLayer)
{
	ZEL_RECORDED("zel.layer.arrange.grid", griddedLayer);
	// Groups the layers without moving them; the grid's size, columns and rows are not used.
	if (!call.keepsOutputs())
		*griddedLayer = ZelLayer_makeGroup(layers, ZelTransform2d_makeIdentity());
}

void *zel_layer_render_window__nodeInstanceInit(void)
{
	ZEL_RECORDED("zel.layer.render.window");
	return makeInstance();
}

void zel_layer_render_window__nodeInstanceTriggerStart(void **cell, void (*showedWindow)(ZelWindowReference),
													   void (*requestedFrame)(ZelReal))
{
	ZEL_RECORDED("zel.layer.render.window");
	// Waits for a refreshDisplay() or showWindow() in progress, and sets both schedulers as a
	// pair.
	std::lock_guard<std::mutex> lock(instrumented::displayLock);
	instrumented::showedWindowKept = showedWindow;
	instrumented::requestedFrameKept = requestedFrame;
}

void zel_layer_render_window__nodeInstanceEvent(void **cell, ZelList_ZelLayer layers, ZelMultisample multisampling,
												ZelList_ZelWindowProperty setWindowProperties,
												bool setWindowPropertiesEvent, void (*showedWindow)(ZelWindowReference),
												void (*requestedFrame)(ZelReal), ZelRenderedLayers *renderedLayers)
{
	ZEL_RECORDED("zel.layer.render.window", renderedLayers);
	instanceOf(cell, call);
	{
		// Notes the schedulers passed to each execution for passedSchedulers(), under the lock
		// that guards the list and in a block of its own, so it is free again before the output is
		// written.
		std::lock_guard<std::mutex> lock(instrumented::recordLock);
		instrumented::passed.push_back({showedWindow, requestedFrame});
	}
	if (!call.keepsOutputs())
		*renderedLayers = ZelRenderedLayers_makeEmpty();
}

void zel_layer_render_window__nodeInstanceTriggerStop(void **cell)
{
	ZEL_RECORDED("zel.layer.render.window");
	// Once this returns, refreshDisplay() and showWindow() find null and return false until the
	// next trigger start.
	std::lock_guard<std::mutex> lock(instrumented::displayLock);
	instrumented::showedWindowKept = nullptr;
	instrumented::requestedFrameKept = nullptr;
}

void zel_layer_render_window__nodeInstanceFini(void **cell)
{
	ZEL_RECORDED("zel.layer.render.window");
}

void *zel_event_fireOnStart__nodeInstanceInit(void)
{
	ZEL_RECORDED("zel.event.fireOnStart");
	return makeInstance();
}

void zel_event_fireOnStart__nodeInstanceTriggerStart(void **cell, ZelTriggerFunction started)
{
	ZEL_RECORDED("zel.event.fireOnStart");
	Instance *instance = static_cast<Instance *>(*cell);
	// A trigger start after a pause finds the flag set and does not fire again; a new instance
	// fires afresh.
	if (instance->hasStarted)
		return;
	started();
	instance->hasStarted = true;
}

void zel_event_fireOnStart__nodeInstanceFini(void **cell)
{
	ZEL_RECORDED("zel.event.fireOnStart");
}
}
