/* The photo wall's ports that its tests and benchmarks set and read from outside, through a runner:
 * the feed's URL, the count of photos walked and the queue of tiles shown. */
#ifndef ZEL_TESTS_PHOTOWALL_WALL_PORTS_H
#define ZEL_TESTS_PHOTOWALL_WALL_PORTS_H

#include <string>

inline const std::string feedUrlPort = "FetchRSSItems__url";
inline const std::string countPort = "CountWithinRange2__count";
inline const std::string queuePort = "Enqueue2__list";

#endif
