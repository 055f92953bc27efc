/* What the photo wall's benchmarks stand the wall on: an Xvfb of its own (1280 x 800) and the kit's
 * HTTPS server with a local feed of JPEG photos. This process's own GL stays surfaceless: DISPLAY
 * is unset here and handed to the wall alone. Also how they start the wall under a runner on that
 * stage and tell when its grid is full. */
#ifndef ZEL_BENCH_WALL_STAGE_H
#define ZEL_BENCH_WALL_STAGE_H

#include "zel_test_kit.h"

#include "tests/photowall/wall_ports.h"
#include "tests/shell/xvfb_server.h"
#include "tools/runner_client.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

class WallStage
{
public:
	WallStage(int photos, int photoWide, int photoHigh) : xServer(startDisplay(&display))
	{
		zelkit::makeFeed(root.path(), server.baseUrl(), photos, photoWide, photoHigh);
	}
	~WallStage()
	{
		if (xServer < 0)
			return;
		kill(xServer, SIGTERM);
		waitpid(xServer, nullptr, 0);
	}
	WallStage(const WallStage &) = delete;
	WallStage &operator=(const WallStage &) = delete;

	bool hasDisplay() const { return xServer >= 0; }

	/* The wall as built, started paused on this display, trusting the server. */
	zel::runner::Options wallOptions() const
	{
		zel::runner::Options options;
		options.program = ZEL_PHOTOWALL_PROGRAM;
		options.isPaused = true;
		options.environment = {"DISPLAY=" + display, "ZEL_CA_BUNDLE=" + server.caBundle(),
							   "NO_PROXY=127.0.0.1,localhost", "no_proxy=127.0.0.1,localhost"};
		return options;
	}
	/* The local feed, as the value of the feed port. */
	std::string feedValue() const { return std::string(1, '"').append(server.url("/popular.rss?")).append(1, '"'); }

	std::string display; // ":N"
	const pid_t xServer;
	zelkit::TempFolder root;
	zelkit::HttpsServer server{root.path()};

private:
	static pid_t startDisplay(std::string *display)
	{
		unsetenv("DISPLAY");
		return startXvfb("1280x800x24", display);
	}
};

/* Whether the wall's count reads `tiles` and its queue holds as many layers. */
inline bool isWallFull(zel::runner::Runner &runner, int tiles, zel::runner::Milliseconds limit)
{
	return runner.replyText(ZelControlRequestOutputPortValueRetrieve, {false, countPort}, limit) == std::to_string(tiles) &&
		   runner.replyText(ZelControlRequestOutputPortSummaryRetrieve, {queuePort}, limit)
				   .rfind("List containing " + std::to_string(tiles) + " items", 0) == 0;
}

#endif
