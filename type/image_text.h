/* Text as images: a text laid out in a ZelFont and measured, rendered into a premultiplied RGBA
 * image kept in a process-wide cache swept every second, and the layout questions of text editing
 * and hit testing (line origins, caret positions, the character nearest to a point). Lengths and
 * positions count UTF-16 units. */
#ifndef ZEL_TYPE_IMAGE_TEXT_H
#define ZEL_TYPE_IMAGE_TEXT_H

#include "type/enumerations.h"
#include "type/font.h"
#include "type/image.h"
#include "type/point.h"
#include "type/text.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A text's layout, in pixels (or, once converted, scene units). A heap object; the three arrays
 * are malloc'd and freed with it. */
struct _ZelImageTextData
{
	double imageWidth;  // a whole number of pixels: the text's width plus a pixel on each side
	double imageHeight; // likewise
	double fontLineHeight; // ascent + descent + leading
	ZelRectangle textBounds; // encloses all lines
	uint32_t numberOfLines;
	uint32_t *lineLengths;          // UTF-16 units per line
	ZelRectangle *lineRectangles;   // per line
	double *advances;               // per character slot
	uint32_t numberOfSlots;         // every character, plus one per line break
	ZelHorizontalAlignment textAlignment;
};
typedef struct _ZelImageTextData *ZelImageTextData;

/* Registered, not retained, with the arrays null. */
ZelImageTextData ZelImageTextData_make(void);
void ZelImageTextData_free(void *textData);

/* The text's image, from the cache or newly rendered; null for a null or empty text, for a failed
 * upload, and after the cache's fini. Not retained for the caller, and the cache drops its own
 * reference after a second of disuse: retain it to keep it longer. */
ZelImage ZelImage_makeText(ZelText text, ZelFont font, float backingScaleFactor);
/* The layout at backing scale factor 1, registered and not retained; null without characters. */
ZelImageTextData ZelImage_getTextImageData(ZelText text, ZelFont font, bool includeTrailingWhiteSpace);
/* Centre (0, 0), size (imageWidth, imageHeight) in pixels; all zero without characters. */
ZelRectangle ZelImage_getTextRectangle(ZelText text, ZelFont font, bool includeTrailingWhiteSpace);
/* The size in scene units (a viewport is 2 units wide); (0, 0) without characters. */
ZelPoint2d ZelImageText_getTextSize(ZelText text, ZelFont font, unsigned long viewportWidth,
									float backingScaleFactor, bool includeTrailingWhiteSpace);

/* Converts a layout in place from pixels to scene units. */
void ZelImageTextData_convertToZelCoordinates(ZelImageTextData textData, unsigned long viewportWidth,
											  float backingScaleFactor);
/* In the layout's units, with the image centred on (0, 0). */
ZelPoint2d ZelImageTextData_getOriginForLineIndex(ZelImageTextData textData, uint32_t lineIndex);
ZelPoint2d ZelImageTextData_getPositionForCharIndex(ZelImageTextData textData, uint32_t slot);
uint32_t ZelImageTextData_getNearestCharToPoint(ZelImageTextData textData, ZelPoint2d point);

/* The cache's upkeep: made by the first text image; the sweep drops entries unused for over a
 * second; fini (a composition fini callback) releases every entry, after which no text image is
 * made. */
void ZelImageTextCache_init(void);
void ZelImageTextCache_cleanup(void *context);
void ZelImageTextCache_fini(void);

extern char *ZelImageText__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
