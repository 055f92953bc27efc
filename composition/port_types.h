/* What the composition does with a value of each PortTypeIndex, on the value as its port buffer holds
 * it: parse, retain, release, summarise and serialise. One table, so that storing, copying along a
 * cable and releasing are written once for all types. */
#ifndef ZEL_COMPOSITION_PORT_TYPES_H
#define ZEL_COMPOSITION_PORT_TYPES_H

#include <cstddef>
#include <cstdint>

namespace zel::composition
{
struct PortTypeOperations
{
	size_t size; // of the buffer
	void (*retainFromString)(void *buffer, const char *jsonText); // the value made and retained
	void (*retain)(const void *buffer);
	void (*release)(const void *buffer);
	char *(*getSummary)(const void *buffer);
	char *(*getString)(const void *buffer);
	char *(*getInterprocessString)(const void *buffer); // getString where the type has no such form
};

// The largest buffer of any type, so that a value can be kept aside on the stack.
inline constexpr size_t MaxPortValueSize = 320;

// The operations of a PortTypeIndex, or null for event-only ports and unknown indices.
const PortTypeOperations *portTypeOperations(uint64_t typeIndex);

/* A value kept aside: the bytes of a buffer at one moment, for releasing once a new value is stored
 * and retained. */
struct KeptValue
{
	alignas(std::max_align_t) unsigned char bytes[MaxPortValueSize];
};

/* Stores `value` (the bytes of a value of `typeIndex`) into `buffer`: keeps the old value, copies the
 * new one in, retains it, then releases the old one. */
void replacePortValue(void *buffer, const void *value, uint64_t typeIndex);

} // namespace zel::composition

#endif
