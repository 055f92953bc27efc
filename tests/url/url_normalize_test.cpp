/* URL normalisation, the scheme test, path escaping and unescaping, and URL and file-URL splitting. */
#include "library/url_normalize.h"

#include "url_helpers.h"
#include "zel_test_kit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Kept as a constant of its own and joined with +, because a hexadecimal escape in a literal takes
// in all hexadecimal digits after it: "\x89b" would not be the byte 0x89 followed by 'b'.
const std::string colon = "\xea\x9e\x89"; // U+A789, a path's form of a file URL's ':'

std::string normalized(const char *url, bool isSave = false)
{
	// take also checks that the text came back registered and not retained, and turns NULL into
	// "(null)", the same form orNull gives the expected value.
	return take(ZelUrl_normalize(url, isSave));
}

// Sets HOME for one scope.
class Home
{
public:
	explicit Home(const char *home)
	{
		// The old value is copied before setenv, which may invalidate the pointer from getenv.
		// had_ keeps an unset HOME apart from an empty one, so the destructor can restore either.
		if (const char *old = getenv("HOME"))
			previous_ = old, had_ = true;
		setenv("HOME", home, 1);
	}
	~Home() { had_ ? setenv("HOME", previous_.c_str(), 1) : unsetenv("HOME"); }

private:
	std::string previous_;
	bool had_ = false;
};

} // namespace

TEST(UrlScheme, NeedsTwoCharactersOfTheWideRangeBeforeTheSlashes)
{
	struct Case
	{
		// The range runs by character code from '+' (43) to '\' (92), so digits, ':', ';', '@' and
		// '[' are accepted after the start, while ']' (93) and '_' (95) are not. A leading digit
		// is refused, and both slashes must follow the colon.
		const char *url;
		bool hasScheme;
	} cases[] = {
		{"http://x", true}, {"HTTPS://x", true}, {"a+b.c-d://x", true},
		{"a://x", false},   // one letter is a drive, not a scheme
		{"ab/c://x", true}, // '/' lies in the range '+' to '\'
		{"x[y://z", true}, {"x@y:z;://", true}, {"x]y://z", false}, {"x_y://z", false}, {"1ab://x", false},
		{"ab:/x", false},   {"ab", false},      {"", false},        {nullptr, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.hasScheme, ZelUrl_urlContainsScheme(c.url)) << orNull(c.url);
}

TEST(UrlScheme, SortsTextsIntoOneKindEach)
{
	struct Case
	{
		const char *url;
		bool absolute, userRelative, relative;
	} cases[] = {
		{"/a", true, false, false}, {"~/a", false, true, false}, {"a/b", false, false, true},
		{"a://x", false, false, true}, {"http://x", false, false, false}, {"", false, false, false},
		{nullptr, false, false, false},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(c.absolute, ZelUrl_urlIsAbsoluteFilePath(c.url)) << orNull(c.url);
		EXPECT_EQ(c.userRelative, ZelUrl_urlIsUserRelativeFilePath(c.url)) << orNull(c.url);
		EXPECT_EQ(c.relative, ZelUrl_isRelativePath(c.url)) << orNull(c.url);
	}
}

TEST(UrlNormalize, KeepsUrlsWithSchemesButTheirSpacesAndLastSlash)
{
	struct Case
	{
		const char *url, *normalized;
	} cases[] = {
		{"http://a b/x y", "http://a%20b/x%20y"},
		{"https://server/dir/", "https://server/dir"},
		{"https://server/dir//", "https://server/dir/"}, // one slash only
		{"ab/c://x?q=1&r=%41#f", "ab/c://x?q=1&r=%41#f"},
		{"/", "file://"},
		{"/nonexistent/a b:c", "file:///nonexistent/a%20b%3ac"},
		{"/nonexistent/./x/../y/", "file:///nonexistent/./x/../y"}, // kept as given when it cannot be resolved
		{nullptr, nullptr},
	};
	for (const Case &c : cases)
		EXPECT_EQ(orNull(c.normalized), normalized(c.url)) << orNull(c.url);
}

TEST(UrlNormalize, ResolvesPathsAgainstTheFileSystem)
{
	zelkit::TempFolder folder;
	// The expected URLs start from the real path, because resolving would also replace a link in
	// the temporary folder's own path.
	std::string real = realFolder(folder.path());
	ASSERT_EQ(0, mkdir((real + "/target dir").c_str(), 0700));
	ASSERT_EQ(0, symlink((real + "/target dir").c_str(), (real + "/link").c_str()));
	zelkit::writeFile(real + "/target dir/pic.png", "");
	std::string url = "file://" + real;

	// Entering through the link lets the relative cases show that the working folder is resolved
	// to "target dir". The folder object was declared earlier, so it is destroyed only after the
	// old working folder and HOME are back.
	WorkingFolder cwd(real + "/link");
	Home home(real.c_str());
	struct Case
	{
		std::string text, normalized;
	} cases[] = {
		{real + "/link/pic.png", url + "/target%20dir/pic.png"},
		{real + "/link/../link/./", url + "/target%20dir"},
		{"pic.png", url + "/target%20dir/pic.png"},          // relative to the working folder
		{"new:name.png", url + "/target%20dir/new%3aname.png"}, // not there yet
		{"a://x", url + "/target%20dir/a%3a//x"},            // one letter: a relative path
		{"", url + "/target%20dir"},                          // the working folder itself
		{"~/link/pic.png", url + "/target%20dir/pic.png"},
		{"~link/pic.png", url + "link/pic.png"},              // "~name" is HOME + "name"
		{"~", url},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.normalized, normalized(c.text.c_str())) << c.text;
}

TEST(UrlNormalize, StartedFromTheRootFolderUsesTheResourcesFolder)
{
	zelkit::TempFolder home;
	std::string executableFolder = std::filesystem::canonical("/proc/self/exe").parent_path();
	// Relative to the test program's own folder, so the test must be able to create a folder next
	// to it.
	std::string resources = executableFolder + "/../Resources";
	std::filesystem::remove(resources); // left by a run that stopped half-way
	{
		WorkingFolder cwd("/");
		// The working folder "/" plus a joining slash plus the name gives "//pic.png", hence four
		// slashes after "file:".
		EXPECT_EQ("file:////pic.png", normalized("pic.png")) << "no resources folder: the working folder";
	}
	std::filesystem::create_directory(resources);
	{
		WorkingFolder cwd("/");
		Home h(home.path().c_str());
		// Must come after the folder is created: realpath fails on a missing path, and realFolder
		// would then return the text with ".." still in it.
		std::string realResources = realFolder(resources);
		EXPECT_EQ("file://" + realResources + "/pic.png", normalized("pic.png"));
		// The save form goes to the Desktop folder under HOME instead of the resources folder,
		// although both calls start from "/".
		EXPECT_EQ("file://" + home.path() + "/Desktop/pic.png", normalized("pic.png", true));
	}
	// Removed again because the first half of this test needs the folder to be absent.
	std::filesystem::remove(resources);
}

TEST(UrlEscape, WritesReservedBytesAndThePathColon)
{
	// sizeof gives the length, so the array needs no closing 0. The string adds one for the
	// c_str() call below.
	std::string reserved(ZelUrl_reservedCharacters, sizeof ZelUrl_reservedCharacters);
	struct Case
	{
		// Escapes use lower-case hexadecimal digits. Slashes and UTF-8 bytes pass through, except
		// for the three bytes of the path colon, which are written together as %3a. An incomplete
		// colon at the end must not make the function read past the closing 0.
		std::string path, escaped;
	} cases[] = {
		{reserved, "%01%02%03%04%05%06%07%08%09%0a%0b%0c%0d%0e%0f%10%11%12%13%14%15%16%17%18%19%1a%1b%1c%1d%1e%1f"
				   "%22%24%26%2b%2c%3a%3b%3d%3f%40%23%20%25"},
		{"/a" + colon + "b", "/a%3ab"},
		{"/a\xea\x9e", "/a\xea\x9e"},                      // cut short: copied as it is
		{"/\xc3\xa9t\xc3\xa9/~!'()*[]<>|\\^`{}", "/\xc3\xa9t\xc3\xa9/~!'()*[]<>|\\^`{}"},
		{"", ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.escaped, take(ZelUrl_escapePosixPath(c.path.c_str()))) << c.path;
	EXPECT_EQ("(null)", take(ZelUrl_escapePosixPath(nullptr)));
}

TEST(UrlEscape, ReadsFileUrlsBackIntoPaths)
{
	struct Case
	{
		const char *url;
		std::string path;
	} cases[] = {
		{"file:///a%3Ab", "/a" + colon + "b"},
		{"file:///a:b", "/a" + colon + "b"},
		{"file:///a%20b%25%2f", "/a b%/"},
		{"file:///a%zzb", "/a"},  // no hexadecimal digits: a 0 byte, which ends the text
		{"file:///a%4", "/a%4"},  // an escape cut short stays, nothing past the end is read
		{"file:///a%", "/a%"},
		{"file://host/x", "host/x"}, // no host part: "file://" is cut off
		{"file://", ""},
		{"http://x/a", "(null)"},
		{"file:/a", "(null)"},
		{nullptr, "(null)"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.path, take(ZelUrl_getPosixPath(c.url))) << orNull(c.url);

	// The two are inverse for colons.
	ZelText path = ZelUrl_getPosixPath("file:///a%3ab%20c");
	// The path is needed across another call, so it is retained here and released afterwards,
	// where the count returns to 0 and frees it.
	ZelRetain(path);
	EXPECT_EQ("/a%3ab%20c", take(ZelUrl_escapePosixPath(path)));
	ZelRelease(path);
}

TEST(UrlParts, SplitsUrlsAndChoosesPortsByScheme)
{
	struct Case
	{
		const char *url;
		bool ok;
		const char *scheme, *user, *host;
		ZelInteger port;
		const char *path, *query, *fragment;
	} cases[] = {
		{"https://server/p?q#f", true, "https", nullptr, "server", 443, "/p", "q", "f"},
		{"http://server:8080/", true, "http", nullptr, "server", 8080, "/", nullptr, nullptr},
		{"http://u:p@server", true, "http", "u:p", "server", 80, nullptr, nullptr, nullptr},
		{"HTTP://server/", true, "HTTP", nullptr, "server", 0, "/", nullptr, nullptr}, // case-sensitive
		{"ftp://server/x", true, "ftp", nullptr, "server", 0, "/x", nullptr, nullptr},
		{"/just/a/path", true, nullptr, nullptr, nullptr, 0, "/just/a/path", nullptr, nullptr},
		// The splitter refuses these; their path is what follows "file://".
		{"file:///a/b%20c", true, "file", nullptr, nullptr, 0, "/a/b%20c", nullptr, nullptr},
		{"file://", true, "file", nullptr, nullptr, 0, "", nullptr, nullptr},
		{"server/x", false},
		{"http://a b/", false},
		{"", false},
		{nullptr, false},
	};
	for (const Case &c : cases)
	{
		ZelText scheme, user, host, path, query, fragment;
		// Starts at -1, a value no case expects, so a port that was never written shows up even
		// where 0 is right.
		ZelInteger port = -1;
		ASSERT_EQ(c.ok, ZelUrl_getParts(c.url, &scheme, &user, &host, &port, &path, &query, &fragment)) << orNull(c.url);
		// The texts above have no initial value, so they are looked at only after a success.
		if (!c.ok)
			continue;
		EXPECT_EQ(orNull(c.scheme), take(scheme)) << c.url;
		EXPECT_EQ(orNull(c.user), take(user)) << c.url;
		EXPECT_EQ(orNull(c.host), take(host)) << c.url;
		EXPECT_EQ(c.port, port) << c.url;
		EXPECT_EQ(orNull(c.path), take(path)) << c.url;
		EXPECT_EQ(orNull(c.query), take(query)) << c.url;
		EXPECT_EQ(orNull(c.fragment), take(fragment)) << c.url;
	}
	// Parts nobody asked for are not made (a leak would show under the sanitizer).
	EXPECT_TRUE(ZelUrl_getParts("https://u@h:1/p?q#f", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
	// Each out argument is optional on its own: only the host is made here, and only the host has
	// to be disposed of.
	ZelText host;
	EXPECT_TRUE(ZelUrl_getParts("https://h/p", nullptr, nullptr, &host, nullptr, nullptr, nullptr, nullptr));
	EXPECT_EQ("h", take(host));
	// The text has 70009 characters, more than the 65535 that 16 bits can count, so it has to be
	// refused and not split at wrapped offsets.
	EXPECT_FALSE(ZelUrl_getParts(("http://h/" + std::string(70000, 'x')).c_str(), nullptr, nullptr, nullptr, nullptr,
								 nullptr, nullptr, nullptr))
		<< "longer than the splitter's 16-bit offsets";
}

TEST(UrlParts, SplitsFileUrlsIntoFolderNameAndExtension)
{
	struct Case
	{
		// The folder runs through the last slash, and the name is split at its last dot:
		// "b.tar.gz" gives "b.tar" and "gz". A closing dot gives an empty extension, no dot gives
		// NULL. ".hidden" is all extension with an empty name, and a path without a slash has a
		// NULL folder.
		const char *url;
		bool ok;
		std::string path;
		const char *folder, *fileName, *extension;
	};
	// A named string, because the table stores only its c_str() pointer, which would dangle if it
	// came from a temporary.
	const std::string colonFolder = "/d" + colon + "1/";
	const Case cases[] = {
		{"file:///a/b.tar.gz", true, "/a/b.tar.gz", "/a/", "b.tar", "gz"},
		{"file:///a/", true, "/a/", "/a/", "", nullptr},
		{"file:///a", true, "/a", "/", "a", nullptr},
		{"file:///a/b.", true, "/a/b.", "/a/", "b", ""},
		{"file:///a/.hidden", true, "/a/.hidden", "/a/", "", "hidden"},
		{"file:///d%3a1/x%20y.JPG", true, "/d" + colon + "1/x y.JPG", colonFolder.c_str(), "x y", "JPG"},
		{"file://x.png", true, "x.png", nullptr, "x", "png"},
		{"http://h/a.png", false, "(null)"},
		{"", false, "(null)"},
		{nullptr, false, "(null)"},
	};
	for (const Case &c : cases)
	{
		// Set to NULL because the path is checked even after a failure, where it has to read as
		// "(null)".
		ZelText path = nullptr, folder = nullptr, fileName = nullptr, extension = nullptr;
		ASSERT_EQ(c.ok, ZelUrl_getFileParts(c.url, &path, &folder, &fileName, &extension)) << orNull(c.url);
		EXPECT_EQ(c.path, take(path)) << orNull(c.url);
		if (!c.ok)
			continue;
		EXPECT_EQ(orNull(c.folder), take(folder)) << c.url;
		EXPECT_EQ(orNull(c.fileName), take(fileName)) << c.url;
		EXPECT_EQ(orNull(c.extension), take(extension)) << c.url;
	}
	// The result does not depend on any part being asked for, so the call can serve as a plain
	// check.
	EXPECT_TRUE(ZelUrl_getFileParts("file:///a/b.c", nullptr, nullptr, nullptr, nullptr));
}

TEST(UrlParts, AppendsAFileExtensionUnlessOneOfThemIsThere)
{
	ZelText extensions[] = {"jpg", "png"};
	struct Case
	{
		// The comparison ignores case, so "JPG" matches "jpg". If nothing matches, the first
		// extension in the list is added. In "dir.png/a" the text after the last dot is "png/a",
		// which matches none.
		const char *url, *result;
		// Limits how much of the list is looked at: with 1 the "png" entry is not seen and "a.png"
		// becomes "a.png.jpg", and with 0 the URL comes back unchanged.
		unsigned int count;
	} cases[] = {
		{"file:///a.JPG", "file:///a.JPG", 2},
		{"file:///a.png", "file:///a.png", 2},
		{"file:///a", "file:///a.jpg", 2},
		{"file:///a.gif", "file:///a.gif.jpg", 2},
		{"file:///dir.png/a", "file:///dir.png/a.jpg", 2}, // the last '.' anywhere counts
		{"file:///a.png", "file:///a.png.jpg", 1},
		{"file:///a", "file:///a", 0},
		{nullptr, nullptr, 2},
	};
	for (const Case &c : cases)
		EXPECT_EQ(orNull(c.result), take(ZelUrl_appendFileExtension(c.url, extensions, c.count))) << orNull(c.url);
}

TEST(UrlParts, TellsBundlesFromOtherFolders)
{
	zelkit::TempFolder folder;
	// The path is escaped because the temporary folder's name may hold reserved characters.
	std::string url = "file://" + take(ZelUrl_escapePosixPath(folder.path().c_str()));
	ASSERT_EQ(0, mkdir(folder.file("Viewer.app").c_str(), 0700));
	ASSERT_EQ(0, mkdir(folder.file("plain").c_str(), 0700));
	zelkit::writeFile(folder.file("file.app"), "");
	EXPECT_TRUE(ZelUrl_isBundle((url + "/Viewer.app").c_str()));
	EXPECT_TRUE(ZelUrl_isBundle((url + "/Viewer.app/").c_str()));
	EXPECT_FALSE(ZelUrl_isBundle((url + "/plain").c_str()));
	// The extension alone is not enough: a regular file named like a bundle gives false.
	EXPECT_FALSE(ZelUrl_isBundle((url + "/file.app").c_str()));
	// URLs that name no local file are answered without touching the log, unlike the missing
	// folder below, which is logged with the system's error text.
	EXPECT_EQ("", logOf([] {
				  EXPECT_FALSE(ZelUrl_isBundle("https://h/x.app"));
				  EXPECT_FALSE(ZelUrl_isBundle(""));
				  EXPECT_FALSE(ZelUrl_isBundle(nullptr));
			  }));
	std::string missing = url + "/missing.app";
	EXPECT_NE(std::string::npos, logOf([&] { EXPECT_FALSE(ZelUrl_isBundle(missing.c_str())); })
									 .find("Error: Couldn't check '" + missing + "': No such file or directory"));
}
