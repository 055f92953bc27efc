/* What the node-class tests share: a stateful class's instance held as the composition holds it
 * (one reference from Init until after Fini, the cell's address passed to every other call), and
 * the way the composition stores a class's output (retain the new value, then release the old). */
#ifndef ZEL_TESTS_NODE_CLASSES_NODE_TEST_H
#define ZEL_TESTS_NODE_CLASSES_NODE_TEST_H

#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

class NodeInstance
{
public:
	explicit NodeInstance(void *instance, void (*fini)(void **)) : cell_(instance), fini_(fini)
	{
		EXPECT_EQ(1, ZelRetain(cell_)) << "Init gives a registered instance that nobody retained";
	}
	~NodeInstance()
	{
		if (fini_)
			fini_(&cell_);
		ZelRelease(cell_);
	}
	NodeInstance(const NodeInstance &) = delete;
	NodeInstance &operator=(const NodeInstance &) = delete;
	void **cell() { return &cell_; }
	void *get() const { return cell_; }

private:
	void *cell_;
	void (*fini_)(void **);
};

/* A port buffer of a reference-holding type: holds one reference of its own. */
template <typename T>
class Held
{
public:
	using Count = void (*)(T);
	Held(Count retain, Count release, T value = T{}) : retain_(retain), release_(release), value_(value)
	{
		retain_(value_);
	}
	~Held() { release_(value_); }
	Held(const Held &) = delete;
	Held &operator=(const Held &) = delete;
	/* Runs a class call that writes into the buffer, then settles the references. */
	template <typename F>
	void store(F &&call)
	{
		T old = value_;
		call(&value_);
		retain_(value_);
		release_(old);
	}
	void set(T value)
	{
		store([&](T *slot) { *slot = value; });
	}
	const T &operator*() const { return value_; }
	const T *operator->() const { return &value_; }

private:
	Count retain_, release_;
	T value_;
};

#endif
