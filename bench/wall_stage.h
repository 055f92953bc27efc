/* What the photo wall's benchmarks stand the wall on: an Xvfb of its own (1280 x 800) and the kit's
 * HTTPS server with a local feed of JPEG photos. This process's own GL stays surfaceless: DISPLAY
 * is unset here and handed to the wall alone. */
#ifndef ZEL_BENCH_WALL_STAGE_H
#define ZEL_BENCH_WALL_STAGE_H

#include "zel_test_kit.h"

#include "tests/shell/xvfb_server.h"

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

#endif
