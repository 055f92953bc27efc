/* The test kit's C++ side: a private temporary folder, the local HTTPS server of kit_server.py
 * started and stopped around a fixture, and sample images and feeds made by kit_images.py. Every
 * failure throws std::runtime_error with what went wrong. */
#ifndef ZEL_TESTS_KIT_ZEL_TEST_KIT_H
#define ZEL_TESTS_KIT_ZEL_TEST_KIT_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace zelkit {

// A folder of its own under $TMPDIR (or /tmp), removed with everything in it.
class TempFolder
{
public:
	TempFolder();
	~TempFolder();
	TempFolder(const TempFolder &) = delete;
	TempFolder &operator=(const TempFolder &) = delete;
	const std::string &path() const { return path_; }
	std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
	std::string path_;
};

struct Redirect
{
	std::string from; // a path such as "/old.png"
	std::string to;   // a path or a whole URL, sent as the Location of a 302
};

// Paths that the server answers badly: with a body that never ends (no Content-Length), or with
// the first bytes of a body and then nothing more.
struct BadAnswers
{
	std::vector<std::string> endless;
	std::vector<std::string> stalled;
};

// Serves root on 127.0.0.1 over HTTPS (a new self-signed certificate for 127.0.0.1) until
// destroyed. Paths not found give 404 with the body "Not found: <path>\n". Files added to root
// while it runs are served too.
class HttpsServer
{
public:
	explicit HttpsServer(const std::string &root, const std::vector<Redirect> &redirects = {},
						 const BadAnswers &badAnswers = {});
	~HttpsServer();
	HttpsServer(const HttpsServer &) = delete;
	HttpsServer &operator=(const HttpsServer &) = delete;

	const std::string &baseUrl() const { return baseUrl_; } // "https://127.0.0.1:PORT"
	std::string url(const std::string &path) const { return baseUrl_ + path; }
	// The certificate to trust: the value for ZEL_CA_BUNDLE.
	const std::string &caBundle() const { return caBundle_; }
	// Sets ZEL_CA_BUNDLE to this server's certificate and keeps requests off any proxy.
	void trust() const;

private:
	void stop();

	TempFolder certificateFolder_;
	std::string caBundle_;
	std::string baseUrl_;
	pid_t pid_ = -1;
	int stdinPipe_ = -1;
};

// NO_PROXY and no_proxy = "127.0.0.1,localhost": every network test sets them.
void keepNetworkLocal();

// One sample image (see kit_images.py for the kinds: "png-rgb", "png-rgba", "png-grey",
// "png-grey-alpha", "png-palette", "png-rgb16", "png-rgba16", "pfm", "tiff-rgb16", "jpeg"); an
// orientation of 1 to 8 adds that EXIF orientation to a JPEG.
void makeImage(const std::string &path, const std::string &kind, int width = 64, int height = 48, int seed = 1,
			   int orientation = 0);
// folder/photo-1.jpg ... photo-<count>.jpg and folder/popular.rss, whose items name the photos
// under baseUrl.
void makeFeed(const std::string &folder, const std::string &baseUrl, int count = 5, int width = 320, int height = 240);
// The same feed with one photo per colour ("RRGGBB"), each photo that one flat colour.
void makeFlatFeed(const std::string &folder, const std::string &baseUrl, const std::vector<std::string> &colours,
				  int width = 320, int height = 240);

// The whole contents of a file, and writing one.
std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &contents);

} // namespace zelkit

#endif
