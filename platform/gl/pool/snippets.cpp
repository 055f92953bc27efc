/* The GLSL snippets that shader sources pull in with `include(name)`. All are GLSL 1.20 except
 * trianglePoint and triangleLine, whole geometry stages written for 1.50 (the pool compiles
 * geometry stages as "#version 150 compatibility"). */
#include <cstring>

#include "platform/gl/ZelGlPool.h"

namespace
{
// Holds GLSL text and answers it by name. ZelGlShader_use asks for each new include name and
// pastes the text over that line, so a snippet has to be whole declarations. Texts share names, so
// change them together: lighting reads the vertexPosition and vertexPlaneToWorld that the geometry
// stages write. The projection text below makes fisheye x and y proportional to the angle off the
// axis: direction (1, 0, 0) has angle 1.571, so a projection scale of 0.5 puts it at x = 0.785.
// Its w is 1, so the depth is divided by distance already.
const char projection[] = R"(uniform mat4 projectionMatrix;
uniform int useFisheyeProjection;
uniform mat4 cameraMatrixInverse;
vec4 ZelGlsl_projectPosition(vec4 worldPosition)
{
	vec4 viewPosition = cameraMatrixInverse * worldPosition;
	if (useFisheyeProjection != 1)
		return projectionMatrix * viewPosition;
	// Equidistant fisheye: the angle off the view axis sets the distance from the centre.
	float distance = max(length(viewPosition.xyz), 0.000001);
	vec3 direction = viewPosition.xyz / distance;
	float angle = acos(clamp(-direction.z, -1.0, 1.0));
	float offAxis = length(direction.xy);
	vec2 radial = offAxis > 0.000001 ? direction.xy / offAxis : vec2(0.0);
	vec2 xy = radial * angle * vec2(projectionMatrix[0][0], projectionMatrix[1][1]);
	float depth = (projectionMatrix[3][2] - projectionMatrix[2][2] * distance) / distance;
	return vec4(xy, depth, 1.0);
}
)";

// A discarded fragment writes neither colour nor depth, so invisible parts do not hide what is
// drawn behind them later. The limit lies below the smallest non-zero 8-bit alpha, 1/255 or about
// 0.0039, so only an alpha of 0 is dropped there.
const char alpha[] = R"(vec4 ZelGlsl_sample(sampler2D image, vec2 coordinate)
{
	return texture2D(image, coordinate);
}
vec4 ZelGlsl_sampleRect(sampler2DRect image, vec2 coordinate)
{
	return texture2DRect(image, coordinate);
}
void ZelGlsl_discardInvisible(float alpha)
{
	if (alpha < 0.001)
		discard;
}
)";

// These are hashes without state: the same coordinate gives the same values in [0, 1) each time,
// and (0, 0) gives 0 in each component because sin(0) is 0. The first two components of the 3D
// result equal the 2D result for the same coordinate.
const char randomness[] = R"(vec2 ZelGlsl_random2D2D(vec2 coordinate)
{
	return fract(sin(vec2(dot(coordinate, vec2(127.1, 311.7)), dot(coordinate, vec2(269.5, 183.3)))) * 43758.5453);
}
vec3 ZelGlsl_random2D3D(vec2 coordinate)
{
	return fract(sin(vec3(dot(coordinate, vec2(127.1, 311.7)), dot(coordinate, vec2(269.5, 183.3)),
						  dot(coordinate, vec2(419.2, 371.9)))) * 43758.5453);
}
)";

// Hue comes out as a fraction of the full circle. For (1, 0, 0.5) the chroma is 1, the lightness
// 0.5 and the saturation 1; the hue is mod(-0.5, 6) = 5.5, or 0.917 after the division by 6, and
// without mod it would be negative. Greys return early with hue and saturation 0, as their chroma
// would be a divisor near zero.
const char hsl[] = R"(vec3 rgbToHsl(vec3 color)
{
	float maximum = max(max(color.r, color.g), color.b);
	float minimum = min(min(color.r, color.g), color.b);
	float lightness = (maximum + minimum) * 0.5;
	float chroma = maximum - minimum;
	if (chroma < 0.00001)
		return vec3(0.0, 0.0, lightness);
	float saturation = chroma / max(1.0 - abs(2.0 * lightness - 1.0), 0.00001);
	float hue;
	if (maximum == color.r)
		hue = mod((color.g - color.b) / chroma, 6.0);
	else if (maximum == color.g)
		hue = (color.b - color.r) / chroma + 2.0;
	else
		hue = (color.r - color.g) / chroma + 4.0;
	return vec3(hue / 6.0, saturation, lightness);
}
)";

const char lighting[] = R"(struct ZelGlsl_PointLight
{
	vec4 color;
	float brightness;
	vec3 position;
	float range;
	float sharpness;
};
struct ZelGlsl_SpotLight
{
	vec4 color;
	float brightness;
	vec3 position;
	vec3 direction;
	float cone;
	float range;
	float sharpness;
};
uniform vec4 ambientColor;
uniform float ambientBrightness;
uniform vec3 cameraPosition;
uniform int pointLightCount;
uniform ZelGlsl_PointLight pointLights[20];
uniform int spotLightCount;
uniform ZelGlsl_SpotLight spotLights[20];
varying vec4 vertexPosition;
varying mat3 vertexPlaneToWorld;
// 1 near the light, fading to 0 at its range; sharper edges for sharpness towards 1.
float ZelGlsl_falloff(float distance, float range, float sharpness)
{
	if (range <= 0.0)
		return 0.0;
	return 1.0 - smoothstep(range * clamp(sharpness, 0.0, 0.999), range, distance);
}
void ZelGlsl_addLight(vec3 light, vec3 toLight, float specularPower, vec3 normal, vec3 toCamera,
					  inout vec3 diffuse, inout vec3 specular)
{
	vec3 direction = normalize(toLight);
	float lambert = max(dot(normal, direction), 0.0);
	diffuse += light * lambert;
	if (lambert > 0.0)
		specular += light * pow(max(dot(normal, normalize(direction + toCamera)), 0.0), specularPower);
}
void calculateLighting(float specularPower, vec3 normal, inout vec3 ambientContribution,
					   inout vec3 diffuseContribution, inout vec3 specularContribution)
{
	vec3 worldNormal = normalize(vertexPlaneToWorld * normal);
	vec3 position = vertexPosition.xyz;
	vec3 toCamera = normalize(cameraPosition - position);
	ambientContribution += ambientColor.rgb * ambientBrightness;
	for (int i = 0; i < 20; ++i)
	{
		if (i >= pointLightCount)
			break;
		vec3 toLight = pointLights[i].position - position;
		float strength = pointLights[i].brightness
			* ZelGlsl_falloff(length(toLight), pointLights[i].range, pointLights[i].sharpness);
		ZelGlsl_addLight(pointLights[i].color.rgb * strength, toLight, specularPower, worldNormal, toCamera,
						 diffuseContribution, specularContribution);
	}
	for (int i = 0; i < 20; ++i)
	{
		if (i >= spotLightCount)
			break;
		vec3 toLight = spotLights[i].position - position;
		float halfCone = spotLights[i].cone * 0.5;
		float angle = acos(clamp(dot(normalize(-toLight), normalize(spotLights[i].direction)), -1.0, 1.0));
		float inCone = 1.0 - smoothstep(halfCone * clamp(spotLights[i].sharpness, 0.0, 0.999), halfCone, angle);
		float strength = spotLights[i].brightness * inCone
			* ZelGlsl_falloff(length(toLight), spotLights[i].range, spotLights[i].sharpness);
		ZelGlsl_addLight(spotLights[i].color.rgb * strength, toLight, specularPower, worldNormal, toCamera,
						 diffuseContribution, specularContribution);
	}
}
)";

// Simplex noise on the Perlin texture: texel (x, y) holds P[(x + P[y]) mod 256] in alpha and the
// gradient of that entry in rgb, each component stored as 64 g + 64.
const char noise3D[] = R"(uniform sampler2D perlinTexture;
vec4 ZelGlsl_perlinTexel(float x, float y)
{
	return texture2D(perlinTexture, (vec2(x, y) + 0.5) / 256.0);
}
float ZelGlsl_simplexCorner(vec3 cell, vec3 offset)
{
	float t = 0.6 - dot(offset, offset);
	if (t < 0.0)
		return 0.0;
	float hashed = floor(ZelGlsl_perlinTexel(cell.x, cell.y).a * 255.0 + 0.5);
	vec3 gradient = floor(ZelGlsl_perlinTexel(hashed, cell.z).rgb * (255.0 / 64.0) + 0.5) - 1.0;
	t *= t;
	return t * t * dot(gradient, offset);
}
float ZelGlsl_snoise3D(vec3 position)
{
	const float skew = 1.0 / 3.0;
	const float unskew = 1.0 / 6.0;
	vec3 cell = floor(position + dot(position, vec3(skew)));
	vec3 offset0 = position - (cell - dot(cell, vec3(unskew)));
	vec3 larger = step(offset0.yzx, offset0.xyz);
	vec3 smaller = 1.0 - larger;
	vec3 step1 = min(larger, smaller.zxy);
	vec3 step2 = max(larger, smaller.zxy);
	vec3 wrapped = mod(cell, 256.0);
	float sum = ZelGlsl_simplexCorner(wrapped, offset0)
		+ ZelGlsl_simplexCorner(mod(wrapped + step1, 256.0), offset0 - step1 + unskew)
		+ ZelGlsl_simplexCorner(mod(wrapped + step2, 256.0), offset0 - step2 + 2.0 * unskew)
		+ ZelGlsl_simplexCorner(mod(wrapped + 1.0, 256.0), offset0 - 1.0 + 3.0 * unskew);
	return 32.0 * sum;
}
vec2 snoise3D2DFractal(vec3 coordinate, int levels, float roughness, float spacing)
{
	vec2 sum = vec2(0.0);
	float amplitude = 1.0;
	float total = 0.0;
	for (int level = 0; level < 16; ++level)
	{
		if (level >= levels)
			break;
		sum += amplitude * vec2(ZelGlsl_snoise3D(coordinate), ZelGlsl_snoise3D(coordinate + vec3(31.41, 47.85, 12.79)));
		total += amplitude;
		amplitude *= roughness;
		coordinate *= spacing;
	}
	return total > 0.0 ? sum / total : sum;
}
)";

// Shared by both geometry stages: clip-space offsets scale with the projection so that the half
// size is in scene units at the primitive's depth; the plane faces the camera.
#define ZEL_GEOMETRY_DECLARATIONS \
	"uniform mat4 projectionMatrix;\n" \
	"uniform mat4 cameraMatrixInverse;\n" \
	"uniform float primitiveHalfSize;\n" \
	"uniform int hasTextureCoordinates;\n" \
	"in vec4 positionForGeometry[];\n" \
	"in vec4 textureCoordinateForGeometry[];\n" \
	"out vec4 vertexPosition;\n" \
	"out mat3 vertexPlaneToWorld;\n" \
	"out vec4 fragmentTextureCoordinate;\n" \
	"void ZelGlsl_emitCorner(int end, vec2 offset, vec4 generatedCoordinate)\n" \
	"{\n" \
	"	mat3 viewToWorld = transpose(mat3(cameraMatrixInverse));\n" \
	"	vec2 clipScale = vec2(projectionMatrix[0][0], projectionMatrix[1][1]);\n" \
	"	gl_Position = gl_in[end].gl_Position + vec4(offset * clipScale, 0.0, 0.0);\n" \
	"	vertexPosition = positionForGeometry[end] + vec4(viewToWorld * vec3(offset, 0.0), 0.0);\n" \
	"	vertexPlaneToWorld = viewToWorld;\n" \
	"	fragmentTextureCoordinate = hasTextureCoordinates == 1 ? textureCoordinateForGeometry[end] : generatedCoordinate;\n" \
	"	EmitVertex();\n" \
	"}\n"

// Turns one point into a square of two triangles. The corners come as (-1, -1), (1, -1), (-1, 1),
// (1, 1), the order a triangle strip needs; another order would fold the square. With a half size
// of 0.2, corner 3 is offset by (0.2, 0.2) and gets the generated coordinate (1, 1). The text has
// no layout lines, so the linking side must allow at least four output vertices.
const char trianglePoint[] = ZEL_GEOMETRY_DECLARATIONS R"(void main()
{
	for (int corner = 0; corner < 4; ++corner)
	{
		vec2 unit = vec2(corner == 1 || corner == 3 ? 1.0 : -1.0, corner >= 2 ? 1.0 : -1.0);
		ZelGlsl_emitCorner(0, unit * primitiveHalfSize, vec4(unit * 0.5 + 0.5, 0.0, 1.0));
	}
	EndPrimitive();
}
)";

// Widens a line to a quad at right angles to its direction on screen. Dividing by w and by the
// projection scale undoes perspective and aspect first: with scale (0.5, 1) and w = 1, a
// clip-space step of (1, 1) is really (2, 1), and a perpendicular taken before that would be
// slanted. If both ends project to one spot, the direction falls back to (1, 0), since a zero
// vector cannot be normalised. The generated x runs from 0 at the start to 1 at the end.
const char triangleLine[] = ZEL_GEOMETRY_DECLARATIONS R"(void main()
{
	vec2 scale = vec2(projectionMatrix[0][0], projectionMatrix[1][1]);
	vec4 start = gl_in[0].gl_Position;
	vec4 end = gl_in[1].gl_Position;
	vec2 along = end.xy / (end.w * scale) - start.xy / (start.w * scale);
	along = length(along) > 0.000001 ? normalize(along) : vec2(1.0, 0.0);
	vec2 across = vec2(-along.y, along.x) * primitiveHalfSize;
	ZelGlsl_emitCorner(0, -across, vec4(0.0, 0.0, 0.0, 1.0));
	ZelGlsl_emitCorner(0, across, vec4(0.0, 1.0, 0.0, 1.0));
	ZelGlsl_emitCorner(1, -across, vec4(1.0, 0.0, 0.0, 1.0));
	ZelGlsl_emitCorner(1, across, vec4(1.0, 1.0, 0.0, 1.0));
	EndPrimitive();
}
)";
#undef ZEL_GEOMETRY_DECLARATIONS

// The name is what a source writes between the parentheses of `include(name)`, matched exactly and
// with case. A new text can be included only after it has a row here.
const struct
{
	const char *name;
	const char *text;
} snippets[] = {
	{"ZelGlslProjection", projection}, {"ZelGlslAlpha", alpha}, {"ZelGlslRandom", randomness}, {"hsl", hsl},
	{"lighting", lighting}, {"noise3D", noise3D}, {"trianglePoint", trianglePoint}, {"triangleLine", triangleLine},
};
} // namespace

// The pointer leads to a string constant, so it stays valid for the life of the process and the
// caller must not free it.
extern "C" const char *ZelGlsl_getSnippet(const char *name)
{
	for (const auto &snippet : snippets)
		if (name && strcmp(snippet.name, name) == 0)
			return snippet.text;
	// A null or unknown name ends here; the include expansion then logs the name and
	// ZelGlShader_use answers 0.
	return nullptr;
}
