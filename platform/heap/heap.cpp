/* The heap registry: a table of live objects split into shards by address, so retains and releases
 * from many threads rarely meet on one lock. Destructors run after the shard's lock is dropped,
 * so a destructor may release (and so destroy) other objects, even ones in the same shard. */
#include "ZelHeap.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct Entry
{
	int count = 0;
	bool singleton = false;
	ZelDeallocateFunction destructor = nullptr;
	const char *file = nullptr;
	unsigned int line = 0;
	const char *function = nullptr;
	const char *name = nullptr;
};

constexpr size_t shardCount = 64;

struct Shard
{
	std::mutex lock;
	std::unordered_map<const void *, Entry> entries;
};

// Never destroyed, so objects released from other libraries' exit-time destructors still work.
Shard *shards()
{
	static Shard *s = new Shard[shardCount];
	return s;
}

Shard &shardFor(const void *pointer)
{
	uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
	p ^= p >> 17;
	p *= 0x9E3779B97F4A7C15ull;
	return shards()[(p >> 58) % shardCount];
}

int registerEntry(const void *pointer, const Entry &entry)
{
	if (!pointer)
		return -1;
	Shard &shard = shardFor(pointer);
	std::lock_guard<std::mutex> guard(shard.lock);
	auto [it, inserted] = shard.entries.try_emplace(pointer, entry);
	if (!inserted)
	{
		// Making an already registered object a singleton keeps its count and destructor.
		if (entry.singleton)
			it->second.singleton = true;
		else
			it->second = entry;
	}
	return it->second.count;
}

}  // namespace

extern "C" int ZelRegisterF(const void *pointer, ZelDeallocateFunction destructor, const char *file, unsigned int line,
							const char *function, const char *pointerName)
{
	return registerEntry(pointer, Entry{0, false, destructor, file, line, function, pointerName});
}

extern "C" int ZelRegisterSingletonF(const void *pointer, const char *file, unsigned int line, const char *function,
									 const char *pointerName)
{
	return registerEntry(pointer, Entry{0, true, nullptr, file, line, function, pointerName});
}

extern "C" int ZelRetain(const void *pointer)
{
	if (!pointer)
		return -1;
	Shard &shard = shardFor(pointer);
	std::lock_guard<std::mutex> guard(shard.lock);
	auto it = shard.entries.find(pointer);
	if (it == shard.entries.end())
		return -1;
	return ++it->second.count;
}

extern "C" int ZelRelease(const void *pointer)
{
	if (!pointer)
		return -1;
	ZelDeallocateFunction destructor = nullptr;
	int count;
	{
		Shard &shard = shardFor(pointer);
		std::lock_guard<std::mutex> guard(shard.lock);
		auto it = shard.entries.find(pointer);
		if (it == shard.entries.end())
			return -1;
		Entry &entry = it->second;
		if (entry.count > 0)
			--entry.count;
		count = entry.count;
		if (count == 0 && !entry.singleton)
		{
			destructor = entry.destructor;
			shard.entries.erase(it);
		}
	}
	if (destructor)
		destructor(const_cast<void *>(pointer));
	return count;
}

extern "C" void ZelHeap_report(void)
{
	std::map<std::string, size_t> sites;
	size_t live = 0, singletons = 0;
	for (size_t i = 0; i < shardCount; ++i)
	{
		Shard &shard = shards()[i];
		std::lock_guard<std::mutex> guard(shard.lock);
		for (const auto &[pointer, entry] : shard.entries)
		{
			if (entry.singleton)
			{
				++singletons;
				continue;
			}
			++live;
			std::string site = std::string(entry.file ? entry.file : "?") + ":" + std::to_string(entry.line) + " " +
							   (entry.function ? entry.function : "?") + " " + (entry.name ? entry.name : "?");
			++sites[site];
		}
	}
	fprintf(stderr, "ZelHeap: %zu live objects, %zu singletons\n", live, singletons);
	for (const auto &[site, count] : sites)
		fprintf(stderr, "ZelHeap:   %6zu  %s\n", count, site.c_str());
}
