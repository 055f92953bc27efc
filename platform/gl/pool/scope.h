/* Helpers of the pool library: a scope that finds a context for GL work, savers that put the
 * caller's bindings back, and free lists that drop what stayed unused too long. */
#ifndef ZEL_PLATFORM_GL_POOL_SCOPE_H
#define ZEL_PLATFORM_GL_POOL_SCOPE_H

#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gl/ZelGlPool.h"

namespace zel_gl
{
/* GL work runs on `context` when given (entered), else on the context current on this thread,
 * else on one borrowed for the scope. */
class GlScope
{
public:
	explicit GlScope(ZelGlContext context = nullptr);
	~GlScope();
	GlScope(const GlScope &) = delete;
	GlScope &operator=(const GlScope &) = delete;
	explicit operator bool() const { return ready_; }

private:
	ZelGlContext entered_ = nullptr;
	ZelGlContext borrowed_ = nullptr;
	bool ready_ = false;
};

/* Restores the texture bound to `target` on the active unit. */
class TextureBinding
{
public:
	explicit TextureBinding(GLenum target);
	~TextureBinding() { glBindTexture(target_, previous_); }

private:
	GLenum target_;
	GLint previous_ = 0;
};

/* Sets the pixel-store state of one direction (pack or unpack) to tight rows for the scope. */
class PixelStore
{
public:
	explicit PixelStore(bool pack);
	~PixelStore();

private:
	static constexpr int count = 4;
	bool pack_;
	GLenum names_[count];
	GLint saved_[count];
	GLint buffer_ = 0; // a pixel buffer bound for that direction is unbound meanwhile
};

double monotonicSeconds();

/* Gives the texture bound to `target` the parameters of a freshly pooled texture. */
void resetTextureParameters(GLenum target);

/* How long a pooled object may stay unused before it goes back: the pools keep what the work of
 * the moment uses, not what a burst of work once needed. */
constexpr double maximumIdleSeconds = 3;

/* Each pool's sweep: gives back what stayed unused too long; true while anything idle is left. */
bool sweepIdleBuffers();
bool sweepIdleTextures();
bool sweepIdleSurfaces();
/* Runs the sweeps on a pool thread once the idle delay has passed, and again while anything idle
 * is left; called when something becomes idle. No sweep is pending while nothing is idle. */
void sweepIdleSoon();

/* Unused GL names by key, oldest first, dropped after `maximumIdleSeconds`. Not thread-safe:
 * its owner guards it. */
template <typename Key> class IdleNames
{
public:
	GLuint take(const Key &key)
	{
		auto found = names_.find(key);
		if (found == names_.end() || found->second.empty())
			return 0;
		GLuint name = found->second.back().name;
		found->second.pop_back();
		return name;
	}
	void put(const Key &key, GLuint name) { names_[key].push_back({name, monotonicSeconds()}); }
	bool empty() const { return names_.empty(); }
	/* Removes and returns the names idle for too long. */
	std::vector<GLuint> expire()
	{
		std::vector<GLuint> expired;
		double limit = monotonicSeconds() - maximumIdleSeconds;
		for (auto it = names_.begin(); it != names_.end();)
		{
			auto &queue = it->second;
			while (!queue.empty() && queue.front().since < limit)
			{
				expired.push_back(queue.front().name);
				queue.pop_front();
			}
			it = queue.empty() ? names_.erase(it) : std::next(it);
		}
		return expired;
	}

private:
	struct Idle
	{
		GLuint name;
		double since;
	};
	std::map<Key, std::deque<Idle>> names_;
};

/* A pool's sweep: takes the names idle for too long under the pool's mutex and deletes them
 * outside it; true while any idle name is left. */
template <typename Key>
bool sweepIdleNames(std::mutex &mutex, IdleNames<Key> &idle, void (*deleteNames)(const std::vector<GLuint> &))
{
	std::vector<GLuint> expired;
	bool idleLeft;
	{
		std::lock_guard<std::mutex> lock(mutex);
		expired = idle.expire();
		idleLeft = !idle.empty();
	}
	deleteNames(expired);
	return idleLeft;
}
} // namespace zel_gl

#endif
