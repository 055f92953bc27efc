/* A small thread-safe set of callbacks that can be fired with a value: every operation runs
 * synchronously on the set's own serial queue, so callers on any thread see each other's changes in
 * the order they reached it. A callback runs on that queue and must not use its own set. */
#ifndef ZEL_LIBRARY_SHELL_TRIGGER_SET_H
#define ZEL_LIBRARY_SHELL_TRIGGER_SET_H

#include "platform/dispatch/dispatch.h"

#include <cstdint>
#include <set>

template <typename T>
class ZelTriggerSet
{
public:
	using Trigger = void (*)(T);

	ZelTriggerSet() : queue(ZelQueue_createSerial("ZelTriggerSet")) {}
	~ZelTriggerSet() { ZelQueue_release(queue); }
	ZelTriggerSet(const ZelTriggerSet &) = delete;
	ZelTriggerSet &operator=(const ZelTriggerSet &) = delete;

	void addTrigger(Trigger trigger)
	{
		ZelQueue_sync(queue, [&] { triggers.insert(trigger); });
	}
	void removeTrigger(Trigger trigger)
	{
		ZelQueue_sync(queue, [&] { triggers.erase(trigger); });
	}
	int32_t size()
	{
		int32_t count = 0;
		ZelQueue_sync(queue, [&] { count = int32_t(triggers.size()); });
		return count;
	}
	/* Each callback gets a copy of its own, in ascending order of their addresses. */
	void fire(T value)
	{
		ZelQueue_sync(queue, [&] {
			for (Trigger trigger : triggers)
				trigger(T(value));
		});
	}

private:
	struct ByAddress
	{
		bool operator()(Trigger a, Trigger b) const { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); }
	};

	ZelQueue queue;
	std::set<Trigger, ByAddress> triggers;
};

#endif
