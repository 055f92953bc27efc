/* The pool's FIFO of jobs, taken from and added to by many threads at once without a shared lock:
 * a bounded ring of cells whose sequence numbers say whose turn each cell is, and behind it a locked
 * overflow for bursts the ring cannot hold. Producers and takers then meet on a cell, not on a lock
 * that one of them may have to sleep on. */
#ifndef ZEL_PLATFORM_DISPATCH_JOB_QUEUE_H
#define ZEL_PLATFORM_DISPATCH_JOB_QUEUE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace zel_dispatch {

template<typename T, size_t Capacity>
class JobRing
{
	static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

public:
	JobRing()
	{
		for (size_t i = 0; i < Capacity; ++i)
			cells_[i].sequence.store(i, std::memory_order_relaxed);
	}
	JobRing(const JobRing &) = delete;
	JobRing &operator=(const JobRing &) = delete;

	/* False when the ring is full. */
	bool push(const T &value)
	{
		size_t position = tail_.load(std::memory_order_relaxed);
		for (;;)
		{
			Cell &cell = cells_[position & (Capacity - 1)];
			size_t sequence = cell.sequence.load(std::memory_order_acquire);
			intptr_t turn = (intptr_t)(sequence - position);
			if (turn == 0)
			{
				if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
				{
					cell.value = value;
					cell.sequence.store(position + 1, std::memory_order_release);
					return true;
				}
			}
			else if (turn < 0)
				return false;
			else
				position = tail_.load(std::memory_order_relaxed);
		}
	}

	/* False when the oldest cell holds nothing yet: the ring is empty, or its producer is still
	 * writing it. */
	bool pop(T &value)
	{
		size_t position = head_.load(std::memory_order_relaxed);
		for (;;)
		{
			Cell &cell = cells_[position & (Capacity - 1)];
			size_t sequence = cell.sequence.load(std::memory_order_acquire);
			intptr_t turn = (intptr_t)(sequence - (position + 1));
			if (turn == 0)
			{
				if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
				{
					value = cell.value;
					cell.sequence.store(position + Capacity, std::memory_order_release);
					return true;
				}
			}
			else if (turn < 0)
				return false;
			else
				position = head_.load(std::memory_order_relaxed);
		}
	}

	/* No cell is being written or waits to be taken. */
	bool isEmpty() const { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }

private:
	struct Cell
	{
		std::atomic<size_t> sequence;
		T value;
	};
	Cell cells_[Capacity];
	alignas(64) std::atomic<size_t> tail_{0};
	alignas(64) std::atomic<size_t> head_{0};
};

/* A ring with a locked overflow. While the overflow holds anything, new values join it, and the
 * overflow is taken from only once the ring is empty, so one producer's values still come out in
 * the order it added them. False from pop may also mean a producer is still writing. */
template<typename T, size_t Capacity>
class JobQueue
{
public:
	void push(const T &value)
	{
		if (overflowed_.load(std::memory_order_acquire) == 0 && ring_.push(value))
			return;
		std::lock_guard<std::mutex> lock(overflowMutex_);
		overflow_.push_back(value);
		overflowed_.fetch_add(1, std::memory_order_release);
	}

	bool pop(T &value)
	{
		if (ring_.pop(value))
			return true;
		if (overflowed_.load(std::memory_order_acquire) == 0)
			return false;
		std::lock_guard<std::mutex> lock(overflowMutex_);
		/* Under the lock, any value that the producer of the front value put in the ring before it
		 * shows in the ring, and goes first. */
		if (overflow_.empty() || !ring_.isEmpty())
			return false;
		value = overflow_.front();
		overflow_.pop_front();
		overflowed_.fetch_sub(1, std::memory_order_release);
		return true;
	}

private:
	JobRing<T, Capacity> ring_;
	std::atomic<size_t> overflowed_{0};
	std::mutex overflowMutex_;
	std::deque<T> overflow_;
};

} // namespace zel_dispatch

#endif
