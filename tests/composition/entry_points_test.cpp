// The entry points as a host or a foreign caller uses them: a missing identifier names no port,
// and the set function's flags are ints, any non-zero value meaning yes.
#include "composition/module.h"
#include "runtime/composition.h"
#include "tests/composition/harness.h"

#include <cstdlib>
#include <string>

namespace
{
using namespace harness;

class EntryPoints : public Engine
{
};

TEST_F(EntryPoints, MissingIdentifiersNameNoPort)
{
	setUpInstances();
	EXPECT_EQ(zelGetPortValue(nullptr, ZelPortValueSerialization_String), nullptr);
	zelSetInputPortValue(nullptr, "3");
	fireTriggerPortEvent(nullptr);
	EXPECT_EQ(getPublishedInputPortValue(nullptr, true), nullptr);
	EXPECT_EQ(getPublishedOutputPortValue(nullptr, true), nullptr);
	setPublishedInputPortValue(nullptr, "3");
	firePublishedInputPortEvent(nullptr);
	EXPECT_EQ(portValueText("CountWithinRange2__maximum"), "15");
}

TEST_F(EntryPoints, SetFunctionFlagsAreInts)
{
	setUpInstances();
	// As a caller that only knows the C signature calls it: 256 is yes, though its low byte is 0.
	using SetFunction = void (*)(const char *, const char *, const char *, int, int, int, int, int);
	auto set = reinterpret_cast<SetFunction>(&zelModule_compositionSetPortValue);
	set("Top", "CountWithinRange2__maximum", "42", 256, 0, 0, 256, 256);
	EXPECT_EQ(portValueText("CountWithinRange2__maximum"), "42");
}

} // namespace
