/* What the layer and rendered-layers tests share: the headless GL and scene helpers of the scene
 * object tests, layers held for a test's length, plain images, and shader uniforms read back. */
#ifndef ZEL_TESTS_LAYER_LAYER_TEST_H
#define ZEL_TESTS_LAYER_LAYER_TEST_H

#include "tests/scene_object/scene_test.h"

#include "type/layer.h"
#include "type/shader.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace layertest
{
/* Retains the layer as a port or list does. */
struct HeldLayer
{
	ZelLayer layer;
	explicit HeldLayer(ZelLayer l) : layer(l) { ZelLayer_retain(layer); }
	~HeldLayer() { ZelLayer_release(layer); }
	HeldLayer(const HeldLayer &) = delete;
	HeldLayer &operator=(const HeldLayer &) = delete;
	const ZelSceneObject &object() const { return layer.sceneObject; }
};

/* A retained, opaque image of one colour, width x height pixels; released when it goes. */
struct HeldImage
{
	ZelImage image;
	HeldImage(uint64_t width, uint64_t height, std::vector<unsigned char> bgra = {0, 0, 255, 255})
	{
		std::vector<unsigned char> pixels;
		for (uint64_t i = 0; i < width * height; ++i)
			pixels.insert(pixels.end(), bgra.begin(), bgra.end());
		image = gltest::makeBgra(pixels, width, height);
	}
	~HeldImage() { ZelImage_release(image); }
	HeldImage(const HeldImage &) = delete;
	HeldImage &operator=(const HeldImage &) = delete;
};

inline const ZelShaderUniform *uniform(ZelShader shader, const char *name)
{
	for (uint32_t i = 0; shader && i < shader->uniformsCount; ++i)
		if (std::strcmp(shader->uniforms[i].name, name) == 0)
			return &shader->uniforms[i];
	return nullptr;
}

inline ZelImage textureOf(const ZelSceneObject &object)
{
	return object.shader ? ZelShader_getUniform_ZelImage(object.shader, "texture") : nullptr;
}

inline testing::AssertionResult near2(ZelPoint2d actual, ZelPoint2d expected, float tolerance = 1e-5f)
{
	if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") vs (" << expected.x << ", "
									   << expected.y << ")";
}

inline testing::AssertionResult nearRect(ZelRectangle actual, ZelRectangle expected, float tolerance = 1e-5f)
{
	testing::AssertionResult center = near2(actual.center, expected.center, tolerance);
	if (!center)
		return center << " (center)";
	testing::AssertionResult size = near2(actual.size, expected.size, tolerance);
	if (!size)
		return size << " (size)";
	return testing::AssertionSuccess();
}
} // namespace layertest

#endif
