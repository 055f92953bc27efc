/* The image's JSON forms: the in-process address, the solid-colour form, and the interprocess form
 * read in this process, through a caller's texture and by a child process; sizes that are not the
 * surface's are refused. */
#include "tests/image/gl_test.h"

#include "type/image_interprocess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// POSIX leaves it to the program to declare this. posix_spawn gets it so that the child runs with
// the test's own environment.
extern char **environ;

using gltest::bytesNear;
using gltest::makeBgra;
using gltest::readBgra;

namespace
{
// Takes over the text and frees it, so a returned string can be passed straight in. A null pointer
// becomes "(null)", which cannot be mistaken for the JSON text "null".
std::string takeString(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

/* Six distinct translucent pixels, premultiplied. */
const std::vector<unsigned char> sixPixels = {
	10, 20, 30, 40,  50, 60, 70, 80,  0, 0, 90, 100,
	100, 90, 80, 120, 1, 2, 3, 200,  40, 40, 40, 255,
};

// Two lowercase digits a byte, the same "%02x" the child prints with, so the two outputs can be
// compared as text.
std::string hex(const std::vector<unsigned char> &bytes)
{
	std::string out;
	char byte[3];
	for (unsigned char b : bytes)
	{
		snprintf(byte, sizeof byte, "%02x", b);
		out += byte;
	}
	return out;
}

/* What the child program prints for the JSON text. */
std::string runChild(const std::string &json)
{
	int fds[2];
	if (pipe(fds) != 0)
		return "pipe failed";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// The child's standard output becomes the pipe's write end.
	posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
	posix_spawn_file_actions_addclose(&actions, fds[0]);
	const char *child = ZEL_IMAGE_INTERPROCESS_CHILD;
	// The child insists on exactly one argument after its name and exits with 2 otherwise.
	char *argv[] = {const_cast<char *>(child), const_cast<char *>(json.c_str()), nullptr};
	pid_t pid;
	int spawned = posix_spawn(&pid, child, &actions, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&actions);
	// The parent's write end has to go before the reading starts. While it is open the pipe still
	// has a writer, and read would wait forever instead of returning 0 at the end.
	close(fds[1]);
	std::string out;
	char buffer[4096];
	ssize_t n;
	// Reads to the end before waiting for the child, which could otherwise block on a full pipe
	// while the parent waits for it to exit.
	while (spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
		out.append(buffer, n);
	close(fds[0]);
	// Without a child, pid was never set, so this returns before waitpid.
	if (spawned != 0)
		return "spawn failed";
	int status = 0;
	waitpid(pid, &status, 0);
	// Catches death by a signal as well as a non-zero exit code. A text that gives no image is not
	// a failure here: the child prints "null" and exits with 0.
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return "child failed";
	if (!out.empty() && out.back() == '\n')
		out.pop_back();
	return out;
}

/* A texture name of the share group, as a caller's provider gives it. */
GLuint newTexture()
{
	// Generating a name needs a current context, so one is taken for this call alone. The name has
	// no target until it is first bound.
	ZelGlContext context = ZelGlContext_use();
	GLuint texture;
	glGenTextures(1, &texture);
	ZelGlContext_disuse(context);
	return texture;
}

/* The interprocess JSON of a 3 x 2 image of sixPixels with scale factor 2. */
class Interprocess : public testing::Test
{
protected:
	void SetUp() override
	{
		image = makeBgra(sixPixels, 3, 2);
		// Differs from the 1 that an image gets when its JSON names no scale factor, so a lost
		// value would show.
		image->scaleFactor = 2;
	}
	// Pairs with makeBgra, whose image needs no retain. Images made from JSON are retained by the
	// tests before they are released.
	void TearDown() override { ZelImage_release(image); }
	// The caller owns the object and gives it back with json_object_put.
	json_object *interprocessJson() const { return ZelImage_getInterprocessJson(image); }
	ZelImage image = nullptr;
};
} // namespace

TEST(ImageJson, InProcessAndColourForms)
{
	// A null image has a text form, "null", but no JSON object.
	EXPECT_EQ(takeString(ZelImage_getString(nullptr)), "null");
	EXPECT_EQ(takeString(ZelImage_getInterprocessString(nullptr)), "null");
	EXPECT_EQ(ZelImage_getInterprocessJson(nullptr), nullptr);
	EXPECT_EQ(ZelImage_makeFromJson(nullptr), nullptr);

	ZelImage image = makeBgra(sixPixels, 3, 2);
	std::string text = takeString(ZelImage_getString(image));
	EXPECT_EQ(text, "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(image)) + "}");
	// The address leads back to the same image, not to a copy, so there is nothing more to
	// release.
	EXPECT_EQ(ZelImage_makeFromString(text.c_str()), image);
	// Drops the last reference while the text lives on, so the next line looks up an address whose
	// image is gone.
	ZelImage_release(image);
	EXPECT_EQ(ZelImage_makeFromString(text.c_str()), nullptr); // no longer alive

	// A side that is zero or missing gives no image, and neither does a size with no colour and no
	// surface.
	const struct
	{
		const char *json;
		bool made;
	} colourCases[] = {
		{R"({"pixelsWide":0,"pixelsHigh":5,"color":{"r":1,"g":0,"b":0,"a":0.5}})", false},
		{R"({"pixelsWide":4,"color":{"r":1,"g":0,"b":0,"a":0.5}})", false},
		{R"({"pixelsWide":4,"pixelsHigh":2,"scaleFactor":3,"color":{"r":1,"g":0,"b":0,"a":0.5}})", true},
		// The colour wins over a surface, whatever the id.
		{R"({"pixelsWide":4,"pixelsHigh":2,"ioSurface":12345,"color":{"r":1,"g":0,"b":0,"a":0.5}})", true},
		{R"({"pixelsWide":4,"pixelsHigh":2})", false},
	};
	for (const auto &c : colourCases)
	{
		ZelImage made = ZelImage_makeFromString(c.json);
		EXPECT_EQ(made != nullptr, c.made) << c.json;
		if (!made)
			continue;
		ZelImage_retain(made);
		EXPECT_EQ(made->pixelsWide, 4u);
		EXPECT_EQ(made->pixelsHigh, 2u);
		// The colour form takes no scale factor from the JSON: the first case that is made asks
		// for 3 and still gets 1.
		EXPECT_EQ(made->scaleFactor, 1.f);
		// 4 x 2 gives 8 pixels. Premultiplied, red is 1 * 0.5 * 255 = 127.5, so red and alpha may
		// each come out as 127 or 128, which the tolerance of 1 allows.
		std::vector<unsigned char> halfRed;
		for (int i = 0; i < 8; ++i)
			halfRed.insert(halfRed.end(), {0, 0, 128, 128});
		EXPECT_TRUE(bytesNear(readBgra(made), halfRed, 1)) << c.json;
		ZelImage_release(made);
	}
}

TEST_F(Interprocess, RoundTripInThisProcess)
{
	json_object *js = interprocessJson();
	ASSERT_TRUE(js);
	// The text json-c returns belongs to js, so it is copied into a string here.
	std::string text = json_object_to_json_string_ext(js, JSON_C_TO_STRING_PLAIN);
	json_object *id;
	// The id is borrowed from js and must not be put on its own.
	ASSERT_TRUE(json_object_object_get_ex(js, "ioSurface", &id));
	EXPECT_NE(json_object_get_int64(id), 0);
	// Compares the whole text, so the order of the keys and the plain "2" of the scale factor
	// count too.
	EXPECT_EQ(text, "{\"ioSurface\":" + std::to_string(json_object_get_int64(id)) +
						",\"pixelsWide\":3,\"pixelsHigh\":2,\"scaleFactor\":2}");

	ZelImage copy = ZelImage_makeFromJson(js);
	ASSERT_TRUE(copy);
	ZelImage_retain(copy);
	// Unlike the pointer form, this form makes a new image even in the process that wrote it.
	EXPECT_NE(copy, image);
	EXPECT_EQ(copy->glTextureTarget, (uint64_t)GL_TEXTURE_2D);
	EXPECT_EQ(ZelImage_getColorDepth(copy), ZelImageColorDepth_8bpc);
	EXPECT_EQ(copy->pixelsWide, 3u);
	EXPECT_EQ(copy->pixelsHigh, 2u);
	EXPECT_EQ(copy->scaleFactor, 2.f);
	EXPECT_TRUE(bytesNear(readBgra(copy), sixPixels, 1));
	ZelImage_release(copy);
	json_object_put(js);
}

TEST_F(Interprocess, ReadByAChildProcess)
{
	std::string text = takeString(ZelImage_getInterprocessString(image));
	// Target, width, height and scale factor, then 24 bytes as 48 digits. The comparison is exact,
	// with no tolerance. The fixture holds the image until TearDown, so it outlives the child's
	// reading.
	EXPECT_EQ(runChild(text), "2d 3 2 2 " + hex(sixPixels));
}

TEST_F(Interprocess, SizesMustBeTheSurfaces)
{
	json_object *js = interprocessJson();
	json_object *id;
	ASSERT_TRUE(json_object_object_get_ex(js, "ioSurface", &id));
	// The number is copied out before js, which owns id, is put.
	int64_t surface = json_object_get_int64(id);
	json_object_put(js);

	const std::string idText = std::to_string(surface);
	// The texts have either a side that differs from the 3 x 2 surface or an id that is not this
	// surface's. The id plus 2^32 would be the right id again if it were cut to 32 bits.
	const std::string refused[] = {
		R"({"ioSurface":)" + idText + R"(,"pixelsWide":4,"pixelsHigh":2})",
		R"({"ioSurface":)" + idText + R"(,"pixelsWide":3,"pixelsHigh":1})",
		// 2^32 + 3 would read as 3 in 32 bits.
		R"({"ioSurface":)" + idText + R"(,"pixelsWide":4294967299,"pixelsHigh":2})",
		R"({"ioSurface":)" + std::to_string(surface + (int64_t{1} << 32)) + R"(,"pixelsWide":3,"pixelsHigh":2})",
		R"({"ioSurface":4000000000,"pixelsWide":3,"pixelsHigh":2})",
		R"({"ioSurface":-1,"pixelsWide":3,"pixelsHigh":2})",
	};
	for (const std::string &json : refused)
		EXPECT_EQ(ZelImage_makeFromString(json.c_str()), nullptr) << json;
	// The surface is still there for a reader that has its size right.
	std::string good = R"({"ioSurface":)" + idText + R"(,"pixelsWide":3,"pixelsHigh":2})";
	ZelImage copy = ZelImage_makeFromString(good.c_str());
	ASSERT_TRUE(copy);
	ZelImage_retain(copy);
	// The image itself has 2, so the scale factor travels in the JSON and not with the surface.
	EXPECT_EQ(copy->scaleFactor, 1.f); // no scale factor given
	EXPECT_TRUE(bytesNear(readBgra(copy), sixPixels, 1));
	ZelImage_release(copy);
}

TEST_F(Interprocess, ResolvesIntoACallersTexture)
{
	// A lambda without captures converts to a plain function pointer, so what it records has to go
	// through context.
	auto provider = [](uint32_t width, uint32_t height, void *context) -> uint32_t {
		auto *asked = static_cast<std::pair<uint32_t, uint32_t> *>(context);
		*asked = {width, height};
		return newTexture();
	};
	std::pair<uint32_t, uint32_t> asked;
	uint32_t width = 0, height = 0;
	ZelIOSurfaceRef surface = nullptr;

	json_object *js = interprocessJson();
	uint32_t texture =
		ZelImage_resolveInterprocessJsonUsingTextureProvider(js, provider, &asked, &width, &height, &surface);
	json_object_put(js);
	ASSERT_NE(texture, 0u);
	// The provider is asked for the size in the JSON, width first.
	EXPECT_EQ(asked, std::make_pair(3u, 2u));
	EXPECT_EQ(width, 3u);
	EXPECT_EQ(height, 2u);
	ASSERT_TRUE(surface);
	// On success the caller holds a reference to the surface: it signals while the reference is
	// still held, then releases it.
	ZelIoSurfacePool_signal(surface);
	ZelIoSurface_release(surface);
	// The provider's texture is wrapped as a rectangle texture. ZelImage_deleteImage is handed
	// over as the callback, so the test deletes no texture itself here.
	ZelImage rectangle = ZelImage_makeClientOwnedGlTextureRectangle(texture, GL_RGBA, 3, 2, ZelImage_deleteImage,
																	nullptr);
	ZelImage_retain(rectangle);
	EXPECT_TRUE(bytesNear(readBgra(rectangle), sixPixels, 0));
	ZelImage_release(rectangle);

	// A missing key gives 0 before the provider is asked; a wrong size gives 0 and no surface.
	asked = {0, 0};
	json_object *partial = json_tokener_parse(R"({"pixelsWide":3,"pixelsHigh":2})");
	EXPECT_EQ(ZelImage_resolveInterprocessJsonUsingTextureProvider(partial, provider, &asked, &width, &height,
																   &surface),
			  0u);
	// Still the zeros set above, so the provider was not called.
	EXPECT_EQ(asked, std::make_pair(0u, 0u));
	json_object_put(partial);

	js = interprocessJson();
	// Replaces the 3 already stored under this key.
	json_object_object_add(js, "pixelsWide", json_object_new_int64(7));
	GLuint given = 0;
	// Keeps the name, because the call is going to return 0 and the test still has to delete the
	// texture.
	auto remember = [](uint32_t, uint32_t, void *context) -> uint32_t {
		return *static_cast<GLuint *>(context) = newTexture();
	};
	surface = reinterpret_cast<ZelIOSurfaceRef>(&given); // overwritten on the way
	EXPECT_EQ(ZelImage_resolveInterprocessJsonUsingTextureProvider(js, remember, &given, &width, &height, &surface),
			  0u);
	// The width is written from the JSON even though the call then refuses it.
	EXPECT_EQ(width, 7u);
	EXPECT_EQ(surface, nullptr);
	json_object_put(js);
	ZelGlContext context = ZelGlContext_use();
	glDeleteTextures(1, &given);
	ZelGlContext_disuse(context);
}
