/* Test helpers for the core types: hold a returned text for the length of a test, and take
 * ownership of malloc'd strings. */
#ifndef ZEL_TESTS_TYPE_CORE_HELPERS_H
#define ZEL_TESTS_TYPE_CORE_HELPERS_H

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/heap/ZelHeap.h"
#include "type/text.h"

/* Retains a text (as every holder does) and releases it at the end of scope. */
class Held
{
public:
	explicit Held(ZelText text) : text_(text) { ZelRetain(text_); }
	~Held() { ZelRelease(text_); }
	Held(const Held &) = delete;
	Held &operator=(const Held &) = delete;
	ZelText get() const { return text_; }
	bool isNull() const { return !text_; }
	std::string str() const { return text_ ? text_ : "(null)"; }

private:
	ZelText text_;
};

/* A malloc'd C string as std::string, freed. */
inline std::string take(char *s)
{
	std::string out = s ? s : "(null)";
	free(s);
	return out;
}

#endif
