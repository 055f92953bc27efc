/* URL fetching over a local HTTPS server with certificate verification on, and from local files:
 * redirects, error pages, empty resources, refused certificates, schemes and redirects refused,
 * responses past the bound, transfers given up at a pause, and the messages of each failure. */
#include "library/url_fetch.h"

#include "url_helpers.h"
#include "zel_test_kit.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The runtime's flag, which fetches read where the process has the runtime; this test stands in
// for it.
extern "C" {
// Atomic because the last test sets it while another thread is inside a fetch. Whoever sets it
// must clear it again, or later fetches in this process give up as well.
std::atomic<bool> isPaused{false};
}

namespace {

using namespace std::chrono_literals;

struct Fetched
{
	// nullData separates a success without a block from other results, since bytes is empty in
	// both an empty resource and a failure.
	bool ok = false;
	bool nullData = false;
	std::string bytes;
	std::string log;
};

// Fetches url, checking the 0 after the data and that failure writes neither out argument.
Fetched fetch(const char *url)
{
	Fetched f;
	// The address of f is a non-null value that no allocation can return, so together with 12345
	// it reveals any write to the out arguments on failure.
	void *sentinel = &f;
	void *data = sentinel;
	uint32_t length = 12345;
	// The capture of standard error is process-wide and cannot be nested, so this helper must not
	// run on two threads at once.
	f.log = logOf([&] { f.ok = ZelUrl_fetch(url, &data, &length); });
	if (!f.ok)
	{
		// On failure data still holds the sentinel, which is not a heap block, so this branch
		// returns before the free below.
		EXPECT_EQ(sentinel, data) << url;
		EXPECT_EQ(12345u, length) << url;
		return f;
	}
	f.nullData = !data;
	if (data)
	{
		f.bytes.assign(static_cast<const char *>(data), length);
		// The length leaves out the closing 0, so this reads one byte past the counted data.
		EXPECT_EQ(0, static_cast<const char *>(data)[length]) << "no 0 after the data of " << url;
	}
	free(data);
	return f;
}

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

class UrlFetch : public testing::Test
{
protected:
	// The folder and the server are made once and shared by the tests of the suite. A test that
	// adds files to the folder leaves them there for those that follow.
	static void SetUpTestSuite()
	{
		root_ = new zelkit::TempFolder;
		zelkit::makeImage(root_->file("photo.jpg"), "jpeg", 96, 64);
		zelkit::writeFile(root_->file("empty"), "");
		// The explicit 12 keeps the whole text: built from the literal alone, the string would end
		// at the inner 0, after "hello".
		zelkit::writeFile(root_->file("hello.txt"), std::string("hello\0world\n", 12));
		// Past the bound, with holes: nothing is written.
		zelkit::writeFile(root_->file("huge.jpg"), "");
		// 65 << 20 is 68157440 bytes, one MiB more than the 64 MiB a fetch reads.
		std::filesystem::resize_file(root_->file("huge.jpg"), uintmax_t(65) << 20);
		// The first list maps a path to its redirect target, so "/chain" needs two hops to reach
		// the photo. The second names the paths whose responses do not complete normally.
		server_ = new zelkit::HttpsServer(root_->path(),
										  {{"/old-photo.jpg", "/photo.jpg"},
										   {"/chain", "/old-photo.jpg"},
										   {"/to-file", "file:///etc/hostname"}},
										  {{"/endless.jpg"}, {"/stalled.jpg"}});
	}
	static void TearDownTestSuite()
	{
		// The server goes first because it was given the folder's path to serve from.
		delete server_;
		delete root_;
	}
	// Trust is set up again for each test, since a test may point ZEL_CA_BUNDLE elsewhere or unset
	// it.
	void SetUp() override { server_->trust(); }
	void TearDown() override { unsetenv("ZEL_CA_BUNDLE"); }

	static std::string url(const char *path) { return server_->url(path); }
	static std::string photo() { return zelkit::readFile(root_->file("photo.jpg")); }

	static zelkit::TempFolder *root_;
	static zelkit::HttpsServer *server_;
};
zelkit::TempFolder *UrlFetch::root_;
zelkit::HttpsServer *UrlFetch::server_;

} // namespace

TEST_F(UrlFetch, ReadsHttpsResourcesTrustedThroughTheExtraBundle)
{
	Fetched f = fetch(url("/hello.txt").c_str());
	ASSERT_TRUE(f.ok) << f.log;
	EXPECT_EQ(std::string("hello\0world\n", 12), f.bytes) << "binary data, inner 0 included";
	// A successful fetch logs nothing.
	EXPECT_EQ("", f.log);

	f = fetch(url("/photo.jpg").c_str());
	ASSERT_TRUE(f.ok) << f.log;
	EXPECT_EQ(photo(), f.bytes);
}

TEST_F(UrlFetch, FollowsRedirectsToTheFinalResource)
{
	for (const char *path : {"/old-photo.jpg", "/chain"})
	{
		Fetched f = fetch(url(path).c_str());
		ASSERT_TRUE(f.ok) << path << f.log;
		EXPECT_EQ(photo(), f.bytes) << path;
	}
}

TEST_F(UrlFetch, GivesTheBodyOfAnErrorPageAsData)
{
	Fetched f = fetch(url("/missing.jpg").c_str());
	ASSERT_TRUE(f.ok) << f.log;
	// An HTTP error page is not a failed fetch: the result is true and the caller gets the page's
	// text, so it cannot learn from the result that the resource was missing.
	EXPECT_EQ("Not found: /missing.jpg\n", f.bytes);
}

TEST_F(UrlFetch, GivesNoBlockForAnEmptyResource)
{
	std::string local = root_->file("empty");
	for (const std::string &u : {url("/empty"), local})
	{
		Fetched f = fetch(u.c_str());
		ASSERT_TRUE(f.ok) << u << f.log;
		// Callers must look at the result to tell this from a failure, and must not read through
		// the pointer: there is no block, not even one with a closing 0.
		EXPECT_TRUE(f.nullData) << u;
	}
}

TEST_F(UrlFetch, RefusesACertificateThatIsNotTrusted)
{
	const std::string message = "Error: cURL request failed: SSL peer certificate or SSH remote key was not OK (60)\n";
	// The system's roots alone.
	unsetenv("ZEL_CA_BUNDLE");
	// The variable is read anew for later fetches, so changing it in the middle of a test takes
	// effect without a restart.
	Fetched f = fetch(url("/hello.txt").c_str());
	EXPECT_FALSE(f.ok);
	EXPECT_TRUE(contains(f.log, message)) << f.log;

	// Another server's certificate is no help.
	zelkit::TempFolder otherRoot;
	zelkit::HttpsServer other(otherRoot.path());
	setenv("ZEL_CA_BUNDLE", other.caBundle().c_str(), 1);
	f = fetch(url("/hello.txt").c_str());
	EXPECT_FALSE(f.ok);
	EXPECT_TRUE(contains(f.log, message)) << f.log;

	// A bundle that cannot be read is reported, and trusts nothing more.
	setenv("ZEL_CA_BUNDLE", root_->file("no such bundle.pem").c_str(), 1);
	f = fetch(url("/hello.txt").c_str());
	EXPECT_FALSE(f.ok);
	EXPECT_TRUE(contains(f.log, "Couldn't read the certificate bundle '" + root_->file("no such bundle.pem") + "'"))
		<< f.log;
	// Both messages are expected: the unreadable bundle is logged, the fetch still goes ahead, and
	// verification then refuses the server.
	EXPECT_TRUE(contains(f.log, message)) << f.log;
}

TEST_F(UrlFetch, NeverFollowsARedirectToALocalFile)
{
	Fetched f = fetch(url("/to-file").c_str());
	EXPECT_FALSE(f.ok);
	// A file URL given directly is readable, so this refusal concerns the redirect. Were it
	// followed, a remote server could choose which local file is read.
	EXPECT_TRUE(contains(f.log, "Error: cURL request failed: Unsupported protocol (1)\n")) << f.log;
}

TEST_F(UrlFetch, SpeaksOnlyHttpHttpsAndFile)
{
	for (const char *u : {"ftp://127.0.0.1/x", "dict://127.0.0.1/x", "gopher://127.0.0.1/x"})
	{
		Fetched f = fetch(u);
		EXPECT_FALSE(f.ok) << u;
		// Code 1, and not the 7 of a refused connection, shows that the scheme itself was turned
		// down.
		EXPECT_TRUE(contains(f.log, "Error: cURL request failed: Unsupported protocol (1)\n")) << u << f.log;
	}
}

TEST_F(UrlFetch, ReportsAMissingFileWithItsNormalisedUrl)
{
	Fetched f = fetch("/nonexistent/x y:z.png");
	EXPECT_FALSE(f.ok);
	// The message carries the escaped form: the space became %20 and the colon %3a.
	EXPECT_TRUE(contains(f.log, "Error: Could not read path: \"file:///nonexistent/x%20y%3az.png\"")) << f.log;
}

TEST_F(UrlFetch, ReadsPathsOfEveryKindAsFiles)
{
	// Normalising resolves symbolic links, so the message checked at the end holds the real
	// folder. Comparing with the path as given would fail where the temporary folder lies behind a
	// link.
	std::string folder = realFolder(root_->path());
	WorkingFolder cwd(folder);
	for (const std::string &u : {std::string("hello.txt"), folder + "/hello.txt", "file://" + folder + "/hello.txt"})
	{
		Fetched f = fetch(u.c_str());
		ASSERT_TRUE(f.ok) << u << f.log;
		EXPECT_EQ(std::string("hello\0world\n", 12), f.bytes) << u;
	}
	Fetched missing = fetch("missing.txt");
	EXPECT_FALSE(missing.ok);
	EXPECT_TRUE(contains(missing.log, "Error: Could not read path: \"file://" + folder + "/missing.txt\"")) << missing.log;
}

TEST_F(UrlFetch, ReportsARefusedConnection)
{
	// A port that was just free on the loopback address.
	int s = socket(AF_INET, SOCK_STREAM, 0);
	// The port stays 0 from the initialiser, which asks the system to pick a free one. getsockname
	// then tells which it was.
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof address;
	ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address));
	ASSERT_EQ(0, getsockname(s, reinterpret_cast<sockaddr *>(&address), &size));
	// The socket never listened, and closing it gives the port back, so a connection to it is
	// refused.
	close(s);
	std::string u = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
	Fetched f = fetch(u.c_str());
	EXPECT_FALSE(f.ok);
	EXPECT_TRUE(contains(f.log, "Error: cURL request failed: Couldn't connect to server (7)\n")) << f.log;
}

TEST_F(UrlFetch, GivesFalseWithoutAMessageForNoUrl)
{
	for (const char *u : {"", static_cast<const char *>(nullptr)})
	{
		Fetched f = fetch(u);
		EXPECT_FALSE(f.ok);
		// Unlike the other failures, a missing URL is silent.
		EXPECT_EQ("", f.log);
	}
}

TEST_F(UrlFetch, FetchesOnSeveralThreadsAtOnce)
{
	std::string expected = photo();
	std::vector<std::thread> threads;
	// One int per thread, each written by its own thread alone. A vector<bool> would pack several
	// flags into one byte and make these writes race.
	std::vector<int> matches(8, 0);
	for (size_t i = 0; i < matches.size(); ++i)
		threads.emplace_back([&, i] {
			// Several rounds, so that handles go back to the session and are taken again.
			for (int round = 0; round < 4; ++round)
			{
				// ZelUrl_fetch is called directly because the fetch helper captures standard error
				// for the whole process.
				void *data = nullptr;
				uint32_t length = 0;
				// Adding the round to the index makes each thread alternate between the direct
				// path and the redirected one, while neighbouring threads ask for different ones.
				if (ZelUrl_fetch(url((i + round) % 2 ? "/photo.jpg" : "/chain").c_str(), &data, &length))
					matches[i] += std::string(static_cast<const char *>(data), length) == expected;
				free(data);
			}
		});
	// The counts may be read only after the joins.
	for (std::thread &t : threads)
		t.join();
	for (size_t i = 0; i < matches.size(); ++i)
		EXPECT_EQ(4, matches[i]) << "thread " << i;
}

TEST_F(UrlFetch, FailsPastTheBoundWithOrWithoutALength)
{
	zelkit::writeFile(root_->file("huge-local.jpg"), "");
	std::filesystem::resize_file(root_->file("huge-local.jpg"), uintmax_t(65) << 20);
	// The three sources are an endless body, an oversized file from the server and an oversized
	// local file. All must stop at the same bound with the same message.
	for (const std::string &u : {url("/endless.jpg"), url("/huge.jpg"), root_->file("huge-local.jpg")})
	{
		Fetched f = fetch(u.c_str());
		EXPECT_FALSE(f.ok) << u;
		EXPECT_TRUE(contains(f.log, "is larger than 64 MiB, the most a fetch reads.")) << u << f.log;
	}
	// The connection that gave up is not the next fetch's.
	EXPECT_TRUE(fetch(url("/photo.jpg").c_str()).ok);
}

TEST_F(UrlFetch, GivesUpAStalledTransferWhenTheCompositionPauses)
{
	// Written by the other thread and read only after the join, so it needs no lock.
	Fetched stalled;
	std::thread fetching([&] { stalled = fetch(url("/stalled.jpg").c_str()); });
	std::this_thread::sleep_for(300ms); // into the stalled body; the fetch ends only by the pause
	isPaused = true;
	// Returns only once the fetch has noticed the flag, so a fetch that ignored the pause would
	// hang here.
	fetching.join();
	EXPECT_FALSE(stalled.ok);
	const std::string gaveUp = "Gave up fetching \"" + url("/stalled.jpg") + "\": the composition is pausing or stopping.";
	EXPECT_TRUE(contains(stalled.log, gaveUp)) << stalled.log;

	// While paused nothing is fetched; after it, all is as before.
	Fetched paused = fetch(url("/photo.jpg").c_str());
	// Cleared before the checks, so that a failed assertion cannot leave the flag set.
	isPaused = false;
	EXPECT_FALSE(paused.ok);
	EXPECT_TRUE(contains(paused.log, "Gave up fetching")) << paused.log;
	Fetched after = fetch(url("/photo.jpg").c_str());
	ASSERT_TRUE(after.ok) << after.log;
	EXPECT_EQ(photo(), after.bytes);
}
