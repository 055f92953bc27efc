/* The classes that keep an instance: the state of Allow Changes, Count within Range (with the
 * bounds a runner can set to anything), Enqueue and Fire on Start between calls, Spin Off's trigger,
 * and Resize Image's pass-through and GPU resize. */
#include "node/event_allow_changes.h"
#include "node/event_fire_on_start.h"
#include "node/event_spin_off.h"
#include "node/image_resize.h"
#include "node/list_enqueue.h"
#include "node/math_count_within_range.h"

#include "tests/image/gl_test.h"

#include "node_test.h"
#include "type/list/list.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Each test gets an instance from its class's Init, wraps it in NodeInstance and passes the cell
// to every later call, so state carries over from one event to the next. Outputs that hold
// references go through Held::store, which makes the reference counts checkable. Besides the
// outputs, several tests look into the instance's own memory, as a number, a flag or a list.
// `fired` counts the calls of fire() and is set to zero by the tests that use it.
int fired = 0;
void fire() { ++fired; }

TEST(AllowChanges, PassesOnlyATextThatDiffersFromTheLastOnePassed)
{
	Held<ZelText> b(ZelText_retain, ZelText_release, ZelText_make("b"));
	// The instance starts with "b" as the last text, so the first step's "a" already counts as a
	// change.
	NodeInstance instance(zel_event_allowChanges_ZelText__nodeInstanceInit(*b),
						  zel_event_allowChanges_ZelText__nodeInstanceFini);
	// ZelRetain returns the new count, so the retain is itself part of the 3 and is undone right
	// after.
	EXPECT_EQ(3, ZelRetain(*b)) << "the holder's, the instance's and this one";
	ZelRelease(*b);

	Held<ZelText> changed(ZelText_retain, ZelText_release);
	// Null is a value like the others: it passes after "b", is held back when repeated, and "b"
	// passes again after it.
	const struct
	{
		const char *value; // null: no text
		bool passes;
	} steps[] = {{"a", true}, {"a", false}, {"b", true}, {nullptr, true}, {nullptr, false}, {"b", true}};
	for (const auto &step : steps)
	{
		ZelText value = step.value ? ZelText_make(step.value) : nullptr;
		// Held for the length of the step, so that `value` can still be compared after the call
		// whether or not it was passed on.
		ZelRetain(value);
		bool changedEvent = false;
		ZelText before = *changed;
		changed.store([&](ZelText *out) {
			zel_event_allowChanges_ZelText__nodeInstanceEvent(instance.cell(), value, false, out, &changedEvent);
		});
		EXPECT_EQ(step.passes, changedEvent) << (step.value ? step.value : "(null)");
		// A text held back leaves the output pointer as it was; store() then retains and releases
		// the same text, which changes nothing.
		EXPECT_EQ(step.passes ? value : before, *changed);
		ZelRelease(value);
	}
	// The instance holds the last text passed on ("b") until Fini.
	ASSERT_STREQ("b", *changed);
	// The references are the output buffer's, the instance's and this one; the loop has released
	// its own.
	EXPECT_EQ(3, ZelRetain(*changed));
	ZelRelease(*changed);
}

// One event's inputs. The defaults are a range of 1 to 15, steps of 1 and no event set, so a case
// names just what differs.
struct Counting
{
	ZelInteger increment = 1, decrement = 0, setCount = 0;
	bool incrementEvent = false, decrementEvent = false, setCountEvent = false;
	ZelInteger minimum = 1, maximum = 15;
	ZelWrapMode wrapMode = ZelWrapMode_Saturate;
};

ZelInteger count(NodeInstance &instance, const Counting &c)
{
	// Outside the default range, so an output that was never written stands out.
	ZelInteger out = 777;
	zel_math_countWithinRange_ZelInteger__nodeInstanceEvent(instance.cell(), c.increment, c.incrementEvent, c.decrement,
															 c.decrementEvent, c.setCount, c.setCountEvent, c.minimum,
															 c.maximum, c.wrapMode, &out);
	EXPECT_EQ(out, *static_cast<ZelInteger *>(instance.get())) << "the instance keeps what it outputs";
	return out;
}

// NodeInstance cannot be copied, so it has to be built directly in the return statement, where
// C++17 creates it in the caller's variable.
NodeInstance counter(ZelInteger setCount)
{
	return NodeInstance(zel_math_countWithinRange_ZelInteger__nodeInstanceInit(setCount),
						zel_math_countWithinRange_ZelInteger__nodeInstanceFini);
}

TEST(CountWithinRange, ClampsStepsAndSaturatesOrWraps)
{
	const ZelInteger max = INT64_MAX, min = INT64_MIN;
	// The stored count is clamped before it is stepped: Init(0) goes to 1 and the first increment
	// gives 2. A wrap goes from 15 + 1 to 1. Bounds of 10 and 5 wrap as 5 to 10, so 10 + 1 gives
	// 5. In the last case 0 + max lies one past the upper bound and wraps to min + 1, and adding
	// max to that gives 0.
	const struct
	{
		const char *what;
		ZelInteger initial;
		Counting step;
		// The same step is repeated on one instance, so the second number also shows what the
		// first event stored.
		std::vector<ZelInteger> outputs; // after one event each
	} cases[] = {
		{"the photo wall's first event and walk", 0, {1, 0, 0, false, false, true}, {1}},
		{"first increment after Init(0) clamps up first", 0, {.incrementEvent = true}, {2, 3}},
		{"saturates at the maximum", 15, {.incrementEvent = true}, {15, 15}},
		{"wraps past the maximum", 15, {.incrementEvent = true, .wrapMode = ZelWrapMode_Wrap}, {1, 2}},
		{"wraps below the minimum", 1, {.decrement = 1, .decrementEvent = true, .wrapMode = ZelWrapMode_Wrap}, {15, 14}},
		{"an event without steps only clamps", 99, {}, {15}},
		{"set wins over increment and decrement", 5,
		 {.decrement = 3, .setCount = 9, .incrementEvent = true, .decrementEvent = true, .setCountEvent = true}, {9}},
		{"crossed bounds saturate at the minimum", 0, {.minimum = 10, .maximum = 5}, {10}},
		{"crossed bounds wrap in their order", 7, {.incrementEvent = true, .minimum = 10, .maximum = 5,
												   .wrapMode = ZelWrapMode_Wrap}, {5}},
		{"increment past the 64-bit range saturates", max,
		 {.increment = max, .incrementEvent = true, .minimum = min, .maximum = max}, {max, max}},
		{"decrement past the 64-bit range saturates", min,
		 {.decrement = max, .decrementEvent = true, .minimum = min, .maximum = max}, {min, min}},
		{"negative decrement past the range", max,
		 {.decrement = min, .decrementEvent = true, .minimum = min, .maximum = max}, {max}},
		{"wrapping over the whole 64-bit range", max,
		 {.increment = max, .incrementEvent = true, .minimum = min, .maximum = max, .wrapMode = ZelWrapMode_Wrap},
		 {max, max}},
		{"wrapping into a one-value range", 3, {.increment = max, .incrementEvent = true, .minimum = 4, .maximum = 4,
												.wrapMode = ZelWrapMode_Wrap}, {4}},
		{"wrapping over a span beyond the signed range", 0,
		 {.increment = max, .incrementEvent = true, .minimum = min + 1, .maximum = max - 1,
		  .wrapMode = ZelWrapMode_Wrap}, {min + 1, 0}},
	};
	for (const auto &c : cases)
	{
		// A new instance for each case, so no count leaks into the next.
		NodeInstance instance = counter(c.initial);
		for (ZelInteger expected : c.outputs)
			EXPECT_EQ(expected, count(instance, c.step)) << c.what;
	}
}

TEST(CountWithinRange, WalksToFifteenAndStays)
{
	NodeInstance instance = counter(0);
	// Setting the count to 0 is clamped to the minimum, so the walk starts at 1.
	std::vector<ZelInteger> seen = {count(instance, {.setCountEvent = true})};
	// Fourteen increments reach 15 and the last two stay there, which makes 17 outputs with the
	// first.
	for (int event = 0; event < 16; ++event)
		seen.push_back(count(instance, {.incrementEvent = true}));
	std::vector<ZelInteger> expected;
	for (ZelInteger i = 1; i <= 15; ++i)
		expected.push_back(i);
	expected.push_back(15);
	expected.push_back(15);
	EXPECT_EQ(expected, seen);
}

// Distinct layers told apart by their names.
ZelLayer named(int i)
{
	return ZelLayer_makeColor(ZelText_make(std::to_string(i).c_str()), ZelColor{1, 0, 0, 1}, ZelPoint2d{0, 0}, 0, 1, 1);
}

// Joins the names with spaces in list order, so one string comparison checks both content and
// order; an empty list gives "".
std::string namesOf(ZelList_ZelLayer list)
{
	std::string s;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelLayer(list); ++i)
		s += std::string(s.empty() ? "" : " ") + ZelListGetValue_ZelLayer(list, i).sceneObject.name;
	return s;
}

// An enqueue instance together with the buffer its output list goes to. The instance pointer is
// itself the queue, so queue() can compare what is kept inside with what was sent out.
struct Enqueue
{
	NodeInstance instance{zel_list_enqueue_ZelLayer__nodeInstanceInit(15), zel_list_enqueue_ZelLayer__nodeInstanceFini};
	Held<ZelList_ZelLayer> list{ZelList_ZelLayer_retain, ZelList_ZelLayer_release};
	void event(ZelInteger maxItemCount, ZelLayer *add, bool clear)
	{
		// Without a layer to add, the call gets a zeroed one and an add flag of false.
		ZelLayer item = add ? *add : ZelLayer{};
		list.store([&](ZelList_ZelLayer *out) {
			zel_list_enqueue_ZelLayer__nodeInstanceEvent(instance.cell(), maxItemCount, false, item, add != nullptr, clear,
														 out);
		});
	}
	void add(int i, ZelInteger maxItemCount = 15)
	{
		// Released when add() returns, so names read later depend on the references the queue and
		// the output lists hold.
		Held<ZelLayer> layer(ZelLayer_retain, ZelLayer_release, named(i));
		// A copy, because event() takes a pointer to a non-const layer and Held gives const
		// access.
		ZelLayer l = *layer;
		event(maxItemCount, &l, false);
	}
	ZelList_ZelLayer queue() const { return static_cast<ZelList_ZelLayer>(instance.get()); }
};

TEST(Enqueue, KeepsTheLastLayersOldestFirstInFreshLists)
{
	Enqueue e;
	std::string expected;
	// One more than the limit of 15, so layer 1 drops out and 2 to 16 remain.
	for (int i = 1; i <= 16; ++i)
		e.add(i);
	for (int i = 2; i <= 16; ++i)
		expected += (i > 2 ? " " : "") + std::to_string(i);
	EXPECT_EQ(expected, namesOf(*e.list));
	// The output must be a separate list: handing out the queue itself would let the next event
	// change a list already sent on.
	EXPECT_NE(e.queue(), *e.list);

	// A second reference keeps this list alive when the next event replaces the one in the buffer.
	Held<ZelList_ZelLayer> sent(ZelList_ZelLayer_retain, ZelList_ZelLayer_release, *e.list);
	e.add(17);
	EXPECT_EQ(expected, namesOf(*sent)) << "a list sent on is not changed by later events";

	// The limit applies on every event, even without an add, and a negative one counts as 0 and
	// empties the queue.
	e.event(-1, nullptr, false);
	EXPECT_EQ("", namesOf(*e.list));
	EXPECT_EQ(0u, ZelListGetCount_ZelLayer(e.queue()));

	e.add(1);
	e.add(2);
	Held<ZelLayer> third(ZelLayer_retain, ZelLayer_release, named(3));
	ZelLayer l = *third;
	// Both flags in one event: adding before clearing would leave the list empty instead of "3".
	e.event(15, &l, true);
	EXPECT_EQ("3", namesOf(*e.list)) << "cleared first, then added";

	e.event(INT64_MIN, nullptr, false);
	EXPECT_EQ("", namesOf(*e.list));
}

TEST(FireOnStart, FiresOnceAcrossTriggerRestarts)
{
	fired = 0;
	NodeInstance instance(zel_event_fireOnStart__nodeInstanceInit(), zel_event_fireOnStart__nodeInstanceFini);
	// The instance's first byte is the "already fired" flag, 0 after Init.
	EXPECT_EQ(0, *static_cast<uint8_t *>(instance.get()));
	for (int start = 0; start < 3; ++start)
	{
		// Starting the trigger again finds the flag set, so the count stays at 1 through all three
		// rounds.
		zel_event_fireOnStart__nodeInstanceTriggerStart(instance.cell(), fire);
		EXPECT_EQ(1, fired) << "start " << start;
	}
	zel_event_fireOnStart__nodeInstanceEvent();
	EXPECT_EQ(1, fired);

	// The flag belongs to the instance, so a second one fires again and brings the shared count to
	// 2.
	NodeInstance second(zel_event_fireOnStart__nodeInstanceInit(), zel_event_fireOnStart__nodeInstanceFini);
	zel_event_fireOnStart__nodeInstanceTriggerStart(second.cell(), fire);
	EXPECT_EQ(2, fired) << "each instance fires once";
}

TEST(SpinOffEvent, FiresOncePerEvent)
{
	fired = 0;
	for (int event = 1; event <= 3; ++event)
	{
		// This class keeps no instance, and it calls the trigger before returning, so the count
		// can be read at once.
		zel_event_spinOffEvent__nodeEvent(fire);
		EXPECT_EQ(event, fired);
	}
}

TEST(ResizeImage, PassesAMatchingImageAndResizesOthers)
{
	NodeInstance instance(zel_image_resize__nodeInstanceInit(), zel_image_resize__nodeInstanceFini);
	std::vector<unsigned char> red(8 * 6 * 4);
	// Pixels are in B, G, R, A order, so setting bytes 2 and 3 gives opaque red.
	for (size_t i = 0; i < red.size(); i += 4)
		red[i + 2] = red[i + 3] = 255;
	ZelImage image = gltest::makeBgra(red, 8, 6);
	Held<ZelImage> resized(ZelImage_retain, ZelImage_release);
	auto resize = [&](ZelImage input, ZelInteger width, ZelInteger height) {
		resized.store([&](ZelImage *out) {
			zel_image_resize__nodeInstanceEvent(instance.cell(), input, ZelSizingMode_Fill, width, height, out);
		});
	};

	resize(image, 8, 6);
	// Compares pointers: an image that already has the size is passed through without a copy.
	EXPECT_EQ(image, *resized) << "the same object";
	resize(nullptr, 640, 480);
	EXPECT_EQ(nullptr, *resized);

	// The image is one colour, so the result is the same red whichever part of the 8 by 6 image
	// fills the square.
	resize(image, 4, 4);
	ASSERT_NE(nullptr, *resized);
	EXPECT_NE(image, *resized);
	EXPECT_EQ(4u, (*resized)->pixelsWide);
	EXPECT_EQ(4u, (*resized)->pixelsHigh);
	std::vector<unsigned char> expected(4 * 4 * 4);
	for (size_t i = 0; i < expected.size(); i += 4)
		expected[i + 2] = expected[i + 3] = 255;
	// The GPU may round a little, so each byte may differ by up to 2.
	EXPECT_TRUE(gltest::bytesNear(gltest::readBgra(*resized), expected, 2));

	// Sizes that must give no image. 4294967296 + 8 cut to 32 bits would be 8 and look like the
	// image's own width; 65536 cut to 16 bits would be 0.
	for (auto size : std::vector<std::pair<ZelInteger, ZelInteger>>{
			 {-8, 6}, {8, -6}, {0, 6}, {4294967296 + 8, 6}, {INT64_MIN, INT64_MIN}, {70000, 6}, {8, 65536}})
	{
		resize(image, size.first, size.second);
		EXPECT_EQ(nullptr, *resized) << size.first << " x " << size.second;
	}
	// Gives back the test's own reference to the source image.
	ZelImage_release(image);
}
} // namespace
