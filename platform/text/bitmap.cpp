/* Drawing laid-out lines into a premultiplied RGBA bitmap: FreeType renders each unhinted outline
 * at its subpixel position into coverage, which is composited source over in the text colour. */
#include "platform/text/face.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zel::text_raster
{
Bitmap::Bitmap(uint32_t width, uint32_t height) : width_(width), height_(height), pixels_(nullptr)
{
	uint64_t bytes = uint64_t(width) * height * 4;
	if (bytes && bytes <= SIZE_MAX)
		pixels_ = static_cast<unsigned char *>(calloc(bytes, 1));
	if (!pixels_)
		width_ = height_ = 0;
}

Bitmap::~Bitmap()
{
	free(pixels_);
}

unsigned char *Bitmap::release()
{
	unsigned char *pixels = pixels_;
	pixels_ = nullptr;
	width_ = height_ = 0;
	return pixels;
}

void Bitmap::blend(int64_t column, int64_t row, double coverage, const double premultiplied[4])
{
	if (column < 0 || row < 0 || column >= width_ || row >= height_ || coverage <= 0)
		return;
	unsigned char *pixel = pixels_ + (uint64_t(row) * width_ + uint64_t(column)) * 4;
	double keep = 1 - premultiplied[3] * coverage;
	for (int c = 0; c < 4; ++c)
	{
		double value = premultiplied[c] * coverage * 255 + pixel[c] * keep;
		pixel[c] = static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
	}
}

void Bitmap::drawLine(const Line &line, double x, double y, const float rgba[4], bool underline)
{
	if (!pixels_ || line.fonts.empty() || !line.fonts[0].isValid())
		return;
	auto unit = [](float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; };
	double alpha = unit(rgba[3]);
	const double color[4] = {unit(rgba[0]) * alpha, unit(rgba[1]) * alpha, unit(rgba[2]) * alpha, alpha};

	forEachOutline(line, [&](const SizedFace &face, const PlacedGlyph &glyph) {
		double gx = x + glyph.x, gy = y + glyph.y;
		double ix = std::floor(gx), iy = std::floor(gy);
		if (!(std::fabs(ix) < 1e9 && std::fabs(iy) < 1e9))
			return;
		FT_Outline_Translate(&face->glyph->outline, FT_Pos(std::lround((gx - ix) * 64)),
							 FT_Pos(std::lround((gy - iy) * 64)));
		if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
			return;
		const FT_Bitmap &coverage = face->glyph->bitmap;
		if (coverage.pixel_mode != FT_PIXEL_MODE_GRAY || coverage.num_grays < 2)
			return;
		double levels = coverage.num_grays - 1;
		// Coverage row k is the scanline k rows below the glyph's top edge.
		int64_t left = int64_t(ix) + face->glyph->bitmap_left;
		int64_t top = int64_t(iy) + face->glyph->bitmap_top - 1;
		for (unsigned k = 0; k < coverage.rows; ++k)
		{
			const unsigned char *row = coverage.buffer + int64_t(k) * coverage.pitch;
			for (unsigned c = 0; c < coverage.width; ++c)
				blend(left + c, top - k, row[c] / levels, color);
		}
	});

	// The underline is the line's own font's, across the whole advance.
	FontMetrics metrics = underline ? line.fonts[0].metrics() : FontMetrics{};
	double right = line.caretOffsets.empty() ? 0 : line.caretOffsets.back();
	if (!underline || right <= 0 || metrics.underlineThickness <= 0)
		return;
	// A box-filtered rectangle: edge pixels get the fraction of them that it covers.
	double x0 = x, x1 = x + right;
	double y0 = y + metrics.underlinePosition - metrics.underlineThickness * 0.5;
	double y1 = y0 + metrics.underlineThickness;
	int64_t c0 = int64_t(std::max(0.0, std::floor(x0))), c1 = int64_t(std::min(double(width_), std::ceil(x1)));
	int64_t r0 = int64_t(std::max(0.0, std::floor(y0))), r1 = int64_t(std::min(double(height_), std::ceil(y1)));
	for (int64_t r = r0; r < r1; ++r)
	{
		double rowPart = std::min(y1, double(r + 1)) - std::max(y0, double(r));
		for (int64_t c = c0; c < c1; ++c)
			blend(c, r, rowPart * (std::min(x1, double(c + 1)) - std::max(x0, double(c))), color);
	}
}
} // namespace zel::text_raster
