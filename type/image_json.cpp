/* The in-process JSON, text and summary forms of images. An address read from JSON names an image
 * only while that image is alive in this process. */
#include "type/image.h"
#include "type/image_internal.h"
#include "type/image_interprocess.h"
#include "type/text.h"
#include "type/type.h"

#include <cstdlib>

// Turns an image into a JSON object holding its heap address, and turns JSON back into an image by
// trying an address first, then a size with a colour, then a size with a surface id. The address
// form leads back to the existing object, while the surface form copies pixels into another image.
// Writing the address retains nothing, so the JSON does not keep its image alive, and both readers
// check the address against the live images before using it. The summary is built from the image's
// fields alone.
extern "C" json_object *ZelImage_getJson(ZelImage image)
{
	if (!image)
		return nullptr;
	json_object *js = json_object_new_object();
	json_object_object_add(js, "pointer", json_object_new_int64(reinterpret_cast<intptr_t>(image)));
	return js;
}

namespace
{
// Only converts the number and dereferences nothing, so a stale address can pass through here;
// callers must look it up before use.
void *addressIn(json_object *pointer)
{
	return reinterpret_cast<void *>(static_cast<intptr_t>(json_object_get_int64(pointer)));
}
} // namespace

extern "C" ZelImage ZelImage_makeFromJson(json_object *js)
{
	if (!js)
		return nullptr;
	json_object *value;
	// A "pointer" key decides the result alone: if its address is dead the answer is null, even
	// when size and colour are also present.
	if (json_object_object_get_ex(js, "pointer", &value))
	{
		void *address = addressIn(value);
		// Not retained here, so the image lasts only as long as its other holders keep it.
		return zel::imageIsLive(address) ? static_cast<ZelImage>(address) : nullptr;
	}
	json_object *wide, *high;
	if (!json_object_object_get_ex(js, "pixelsWide", &wide) || !json_object_object_get_ex(js, "pixelsHigh", &high))
		return nullptr;
	int64_t pixelsWide = json_object_get_int64(wide), pixelsHigh = json_object_get_int64(high);
	// Tested while still signed: as a uint64_t, -1 would become 18446744073709551615 and pass for
	// a width.
	if (pixelsWide <= 0 || pixelsHigh <= 0)
		return nullptr;
	// Colour wins over "ioSurface", and a "scaleFactor" beside it is not read.
	if (json_object_object_get_ex(js, "color", &value))
		return ZelImage_makeColorImage(ZelColor_makeFromJson(value), pixelsWide, pixelsHigh);
	json_object *scale;
	float scaleFactor = json_object_object_get_ex(js, "scaleFactor", &scale) ? json_object_get_double(scale) : 1;
	if (json_object_object_get_ex(js, "ioSurface", &value))
		return zel::makeImageFromSurface(value, pixelsWide, pixelsHigh, scaleFactor);
	return nullptr;
}

ZelImage zel::retainImageFromJson(json_object *js)
{
	json_object *value;
	// Look-up and retain are one call; checking first and retaining afterwards would let the last
	// release fall in between.
	if (js && json_object_object_get_ex(js, "pointer", &value))
		return zel::retainLiveImage(addressIn(value));
	ZelImage image = ZelImage_makeFromJson(js);
	ZelImage_retain(image);
	return image;
}

ZEL_TYPE_STRING_MEMBERS(ZelImage)

extern "C" char *ZelImage_getSummary(ZelImage image)
{
	if (!image)
		return ZelText_format("(no image)");
	static const struct
	{
		GLenum internalFormat;
		const char *phrase;
	} phrases[] = {
		{GL_DEPTH_COMPONENT, "intensity, stored as 16-bit signed float (GL_DEPTH_COMPONENT)"},
		{GL_RGB, "RGB, each channel stored as 8-bit unsigned integer (GL_RGB)"},
		{GL_RGBA, "RGBA, each channel stored as 8-bit unsigned integer (GL_RGBA)"},
		{GL_LUMINANCE8, "intensity, stored as 8-bit unsigned integer (GL_LUMINANCE8)"},
		{GL_LUMINANCE8_ALPHA8, "intensity+alpha, each channel stored as 8-bit unsigned integer (GL_LUMINANCE8_ALPHA8)"},
		{GL_RGBA32F_ARB, "RGBA, each channel stored as 32-bit signed float (GL_RGBA32F_ARB)"},
		{GL_RGB32F_ARB, "RGB, each channel stored as 32-bit signed float (GL_RGB32F_ARB)"},
		{GL_LUMINANCE32F_ARB, "intensity, stored as 32-bit signed float (GL_LUMINANCE32F_ARB)"},
		{GL_LUMINANCE_ALPHA32F_ARB,
		 "intensity+alpha, each channel stored as 32-bit signed float (GL_LUMINANCE_ALPHA32F_ARB)"},
		{GL_RGBA16F_ARB, "RGBA, each channel stored as 16-bit signed float (GL_RGBA16F_ARB)"},
		{GL_RGB16F_ARB, "RGB, each channel stored as 16-bit signed float (GL_RGB16F_ARB)"},
		{GL_LUMINANCE16F_ARB, "intensity, stored as 16-bit signed float (GL_LUMINANCE16F_ARB)"},
		{GL_LUMINANCE_ALPHA16F_ARB,
		 "intensity+alpha, each channel stored as 16-bit signed float (GL_LUMINANCE_ALPHA16F_ARB)"},
	};
	const char *phrase = nullptr;
	for (const auto &p : phrases)
		if (p.internalFormat == image->glInternalFormat)
			phrase = p.phrase;
	// Formats outside the table, such as GL_BGRA, show their constant's name instead. That string
	// is allocated, so it is freed after formatting; with a phrase it stays null, which free
	// ignores.
	char *name = phrase ? nullptr : ZelGl_stringForConstant(image->glInternalFormat);
	// The casts match %lu whatever type uint64_t is. With %g a 640 by 480 image at scale 2 reads
	// "640x480 pixels" and "2x", without trailing zeros.
	char *summary = ZelText_format("GL Texture (ID %u)<br>Size: %lux%lu pixels<br>Scale Factor: %gx<br>Type: %s",
								   image->glTextureId, (unsigned long)image->pixelsWide,
								   (unsigned long)image->pixelsHigh, image->scaleFactor, phrase ? phrase : name);
	free(name);
	return summary;
}
