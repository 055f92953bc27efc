/* Reads an image from the JSON text it is given, as another process of the runner's would, and
 * prints its target, size, scale factor and 8-bit BGRA pixels in hex ("null" for no image). */
#include "type/image.h"

#include "platform/gl/ZelGlContext.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
	if (argc != 2)
		return 2;
	unsetenv("DISPLAY");
	ZelImage image = ZelImage_makeFromString(argv[1]);
	if (!image)
	{
		printf("null\n");
		return 0;
	}
	ZelImage_retain(image);
	const unsigned char *pixels = ZelImage_getBuffer(image, GL_BGRA);
	printf("%s %llu %llu %g ", image->glTextureTarget == GL_TEXTURE_2D ? "2d" : "other",
		   (unsigned long long)image->pixelsWide, (unsigned long long)image->pixelsHigh, image->scaleFactor);
	for (uint64_t i = 0; pixels && i < image->pixelsWide * image->pixelsHigh * 4; ++i)
		printf("%02x", pixels[i]);
	printf("\n");
	ZelImage_release(image);
	return 0;
}
