/* The addresses of one type's live heap objects, so that an address read from outside (JSON) is
 * honoured only while it names such an object. An object leaves in its destructor, which the heap
 * runs after it has erased the object's entry: a retain taken under this registry's lock therefore
 * either keeps the object alive or fails because the object is already being destroyed. */
#ifndef ZEL_TYPE_LIVE_REGISTRY_H
#define ZEL_TYPE_LIVE_REGISTRY_H

#include "platform/heap/ZelHeap.h"

#include <mutex>
#include <unordered_set>

namespace zel
{
class LiveRegistry
{
public:
	void add(const void *object)
	{
		std::lock_guard lock(mutex);
		objects.insert(object);
	}
	void remove(const void *object)
	{
		std::lock_guard lock(mutex);
		objects.erase(object);
	}
	bool contains(const void *address)
	{
		std::lock_guard lock(mutex);
		return objects.count(address) != 0;
	}
	/* The object at the address, retained; null for an address that names no live object. */
	void *retain(const void *address)
	{
		std::lock_guard lock(mutex);
		if (!objects.count(address) || ZelRetain(address) < 0)
			return nullptr;
		return const_cast<void *>(address);
	}

private:
	std::mutex mutex;
	std::unordered_set<const void *> objects;
};
} // namespace zel

#endif
