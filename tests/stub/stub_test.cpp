/* The stub library, loaded as its users load it: every export is there and returns at once with its
 * empty result, whatever the arguments and however often it is called. */
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Loads the stub library with dlopen, looks up each export by name and calls it through a function
// pointer cast to the export's signature. One Library object owns the handle for the whole test,
// and the name tables group exports by signature, one loop to a table. All rounds use the same
// loaded copy, so later calls meet whatever state earlier ones left. A name must stand in the
// table whose loop casts to its signature, since dlsym checks only the name.
struct Library
{
	// RTLD_NOW resolves undefined symbols at load, so an unresolved one fails here and not at a
	// later call.
	void *handle = dlopen(ZEL_STUB_PATH, RTLD_NOW | RTLD_LOCAL);
	~Library()
	{
		// The handle is null when dlopen failed; the ASSERT then leaves the test and this
		// destructor still runs.
		if (handle)
			dlclose(handle);
	}
	// F appears only in the return type, so each caller has to name it.
	template <typename F>
	F get(const char *name)
	{
		return reinterpret_cast<F>(dlsym(handle, name));
	}
};

}  // namespace

TEST(Stub, EveryExportReturnsItsEmptyResultAnyNumberOfTimes)
{
	Library stub;
	ASSERT_NE(stub.handle, nullptr) << dlerror();
	const char *voidFunctions[] = {"zelSetup", "zelCleanup", "zelInstanceInit", "zelInstanceFini",
								   "zelInstanceTriggerStart", "zelInstanceTriggerStop"};
	const char *stringArgumentFunctions[] = {"fireTriggerPortEvent", "firePublishedInputPortEvent"};
	const char *twoStringFunctions[] = {"zelSetInputPortValue", "setPublishedInputPortValue"};
	const char *countFunctions[] = {"getPublishedInputPortCount", "getPublishedOutputPortCount"};
	const char *arrayFunctions[] = {"getPublishedInputPortNames", "getPublishedOutputPortNames",
									"getPublishedInputPortTypes", "getPublishedOutputPortTypes",
									"getPublishedInputPortDetails", "getPublishedOutputPortDetails"};
	const char *connectedCountFunctions[] = {"getPublishedInputPortConnectedIdentifierCount",
											 "getPublishedOutputPortConnectedIdentifierCount"};
	const char *connectedFunctions[] = {"getPublishedInputPortConnectedIdentifiers",
										"getPublishedOutputPortConnectedIdentifiers"};
	const char *valueFunctions[] = {"getPublishedInputPortValue", "getPublishedOutputPortValue"};
	for (int round = 0; round < 3; ++round)
	{
		for (const char *name : voidFunctions)
			stub.get<void (*)()>(name)();
		// Round 0 passes null, rounds 1 and 2 a string.
		for (const char *name : stringArgumentFunctions)
			stub.get<void (*)(const char *)>(name)(round ? "Node__port" : nullptr);
		for (const char *name : twoStringFunctions)
			stub.get<void (*)(const char *, const char *)>(name)("Node__port", "1");
		for (const char *name : countFunctions)
			EXPECT_EQ(stub.get<int (*)()>(name)(), 0) << name;
		for (const char *name : arrayFunctions)
			EXPECT_EQ(stub.get<char **(*)()>(name)(), nullptr) << name;
		for (const char *name : connectedCountFunctions)
			EXPECT_EQ(stub.get<unsigned (*)(const char *)>(name)("port"), 0u) << name;
		for (const char *name : connectedFunctions)
			EXPECT_EQ(stub.get<char **(*)(const char *)>(name)("port"), nullptr) << name;
		// The bool is false, true, false over the rounds.
		for (const char *name : valueFunctions)
			EXPECT_EQ(stub.get<char *(*)(const char *, bool)>(name)("port", round % 2), nullptr) << name;
		EXPECT_EQ(stub.get<char *(*)(const char *, int)>("zelGetPortValue")("Node__port", 1), nullptr);
	}
}
