/* What the text-image modules share inside: a text's layout with the laid-out lines it was made
 * from, so that rendering draws exactly what was measured. */
#ifndef ZEL_TYPE_IMAGE_TEXT_INTERNAL_H
#define ZEL_TYPE_IMAGE_TEXT_INTERNAL_H

#include "type/image_text.h"

#include "platform/text/text_raster.h"

#include <memory>
#include <optional>
#include <vector>

namespace zel::image_text
{
struct DataDeleter
{
	void operator()(_ZelImageTextData *data) const { ZelImageTextData_free(data); }
};

struct Layout
{
	std::unique_ptr<_ZelImageTextData, DataDeleter> data; // not registered
	std::vector<text_raster::Line> lines;
	std::vector<double> lineWidths;
};

/* Null for a null text, one without characters, or one that is not valid UTF-8. */
std::optional<Layout> layOut(ZelText text, const ZelFont &font, double backingScaleFactor,
							 bool includeTrailingWhiteSpace);
} // namespace zel::image_text

#endif
