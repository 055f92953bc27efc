/* The GLSL stages of the built-in shaders (version 120; `include(name)` lines are expanded by the
 * pool library). Fragment stages sample and write premultiplied colour. Stages that differ in one
 * expression are made from one text with that expression put in. */
#include "type/shader_internal.h"

namespace zel::glsl
{
// Opens the vertex stages. It has to come first in each text because GLSL wants #version before
// any other statement. The raw strings that follow are joined to it by the compiler, so the
// closing newline keeps their first declaration on its own line. The include supplies
// ZelGlsl_projectPosition, which turns a modelview position into gl_Position.
#define ZEL_GLSL_PROJECTED_VERTEX_HEADER \
	"#version 120\n"                     \
	"include(ZelGlslProjection)\n"       \
	"uniform mat4 modelviewMatrix;\n"    \
	"attribute vec4 position;\n"

// Passes the texture coordinate on unchanged. The varying's name is the link to the fragment
// stages: they declare the same fragmentTextureCoordinate, and renaming it on one side only would
// break the program's linking.
const char defaultVertex[] = ZEL_GLSL_PROJECTED_VERTEX_HEADER R"(attribute vec4 textureCoordinate;
varying vec4 fragmentTextureCoordinate;
void main()
{
	fragmentTextureCoordinate = textureCoordinate;
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * position);
}
)";

// Serves the unlit colour shader, whose fragment stage reads no varying, so no texture coordinate
// is needed from the mesh.
const char positionOnlyVertex[] = ZEL_GLSL_PROJECTED_VERTEX_HEADER R"(void main()
{
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * position);
}
)";

// Hands the geometry stage a position with cameraMatrixInverse applied after the modelview matrix,
// which takes the camera's part back out, while gl_Position is projected as usual. The varyings
// end in ForGeometry because the geometry stage sits in between and has to supply the fragment
// stage's own varyings itself.
const char defaultVertexForGeometry[] = ZEL_GLSL_PROJECTED_VERTEX_HEADER R"(attribute vec4 textureCoordinate;
varying vec4 positionForGeometry;
varying vec4 textureCoordinateForGeometry;
void main()
{
	positionForGeometry = cameraMatrixInverse * modelviewMatrix * position;
	textureCoordinateForGeometry = textureCoordinate;
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * position);
}
)";

// Unlike defaultVertexForGeometry, it leaves positionForGeometry at modelviewMatrix * position and
// projects that same value. The lit shaders use it for points and lines, and so does the frosted
// glass shader, although its triangle program uses the default vertex stage.
const char lightingVertexForGeometry[] = ZEL_GLSL_PROJECTED_VERTEX_HEADER R"(attribute vec4 normal;
attribute vec4 tangent;
attribute vec4 bitangent;
attribute vec4 textureCoordinate;
varying vec4 positionForGeometry;
varying vec4 textureCoordinateForGeometry;
void main()
{
	positionForGeometry = modelviewMatrix * position;
	textureCoordinateForGeometry = textureCoordinate;
	gl_Position = ZelGlsl_projectPosition(positionForGeometry);
}
)";

/* The lit triangle stage; the lit colour shader's has no texture coordinate. */
#define ZEL_GLSL_LIGHTING_VERTEX(textureCoordinateDeclarations, textureCoordinateAssignment)             \
	ZEL_GLSL_PROJECTED_VERTEX_HEADER                                                                     \
	"attribute vec4 normal;\n"                                                                           \
	"attribute vec4 tangent;\n"                                                                          \
	"attribute vec4 bitangent;\n" textureCoordinateDeclarations                                          \
	"varying vec4 vertexPosition;\n"                                                                     \
	"varying mat3 vertexPlaneToWorld;\n"                                                                 \
	"void main()\n"                                                                                      \
	"{\n"                                                                                                \
	"	vertexPosition = modelviewMatrix * position;\n" textureCoordinateAssignment                    \
	"	vertexPlaneToWorld = mat3(normalize((modelviewMatrix * vec4(tangent.xyz, 0.0)).xyz),\n"         \
	"							  normalize((modelviewMatrix * -vec4(bitangent.xyz, 0.0)).xyz),\n"        \
	"							  normalize((modelviewMatrix * vec4(normal.xyz, 0.0)).xyz));\n"           \
	"	gl_Position = ZelGlsl_projectPosition(vertexPosition);\n"                                      \
	"}\n"

// The two arguments are pasted into the declarations and into main, so each piece must be complete
// GLSL ending in a newline. The macro builds vertexPlaneToWorld from the tangent, the negated
// bitangent and the normal as columns; their fourth component is 0 so that the matrix's
// translation does not shift these directions.
const char lightingVertex[] =
	ZEL_GLSL_LIGHTING_VERTEX("attribute vec4 textureCoordinate;\nvarying vec4 fragmentTextureCoordinate;\n",
							 "	fragmentTextureCoordinate = textureCoordinate;\n");
// For litColorFragment, which reads no texture coordinate. vertexPosition and vertexPlaneToWorld
// are still written, as in lightingVertex.
const char lightingVertexWithoutTextureCoordinate[] = ZEL_GLSL_LIGHTING_VERTEX("", "");

// The whole body comes from the pool library; only the version line is added, because it must
// precede everything else. makeBuiltin pairs this text with ZelMesh_Points and declares two output
// triangles, so a change to the included stage's output has to be matched there.
const char trianglePointGeometry[] = "#version 120\ninclude(trianglePoint)\n";
// The counterpart for ZelMesh_IndividualLines, under the same limit of two triangles per line.
const char triangleLineGeometry[] = "#version 120\ninclude(triangleLine)\n";

// Draws 16 by 16 squares, as each of the 8 periods per axis has two halves. p is 0 in the first
// half of a period and 1 in the second, with ramps one pixel wide to smooth the edges. The final
// mix picks color1 where p.x and p.y agree and color0 where they differ: at uv (0.03, 0.03) both
// are 0, so the result is color1. At uv (0.09, 0.03) p is (1, 0), which gives color0. Alpha is 1
// throughout.
const char checkerboardFragment[] = R"(#version 120
varying vec4 fragmentTextureCoordinate;
void main()
{
	vec2 uv = fragmentTextureCoordinate.xy;
	vec3 color0 = vec3(1.0 - uv.x, uv.y, 1.0);
	vec3 color1 = vec3(0.75 - uv.x, uv.y - 0.25, 0.75);
	vec2 filterWidth = fwidth(uv) * 8.0;
	vec2 checkPos = fract(uv * 8.0);
	vec2 p = smoothstep(vec2(0.5), filterWidth + 0.5, checkPos) + (1.0 - smoothstep(vec2(0.0), filterWidth, checkPos));
	gl_FragColor = vec4(mix(color0, color1, p.x * p.y + (1.0 - p.x) * (1.0 - p.y)), 1.0);
}
)";

/* An image sampled at `coordinate` (of uv, the texture coordinate) times `factor`. */
#define ZEL_GLSL_IMAGE_FRAGMENT(samplerDeclarations, sample, factor) \
	"#version 120\n"                                                 \
	"include(ZelGlslAlpha)\n" samplerDeclarations                    \
	"varying vec4 fragmentTextureCoordinate;\n"                      \
	"void main()\n"                                                  \
	"{\n"                                                            \
	"	vec2 uv = fragmentTextureCoordinate.xy;\n"                   \
	"	vec4 color = " sample factor ";\n"                         \
	"	ZelGlsl_discardInvisible(color.a);\n"                        \
	"	gl_FragColor = color;\n"                                     \
	"}\n"
// The uniform names in these three pieces are the strings that the makers pass to the
// ZelShader_setUniform functions, so both sides have to change together.
#define ZEL_GLSL_TEXTURE "uniform sampler2D texture;\n"
// textureSize is the image's size in pixels, set by the two rectangle makers from pixelsWide and
// pixelsHigh.
#define ZEL_GLSL_RECT "uniform sampler2DRect texture;\nuniform vec2 textureSize;\n"
// Goes with the factor " * alpha"; a stage without that factor leaves this declaration out.
#define ZEL_GLSL_ALPHA "uniform float alpha;\n"

// The sample is premultiplied, so the factor scales all four channels: at alpha 0.5, a texel of
// (0.5, 0.5, 0.5, 1) becomes (0.25, 0.25, 0.25, 0.5). ZelGlsl_discardInvisible is given the alpha
// after this scaling.
const char unlitImageFragment[] =
	ZEL_GLSL_IMAGE_FRAGMENT(ZEL_GLSL_TEXTURE ZEL_GLSL_ALPHA, "ZelGlsl_sample(texture, uv)", " * alpha");
// An empty factor leaves the sample as it is, so the image's own alpha reaches the output.
const char alphaPassthruFragment[] = ZEL_GLSL_IMAGE_FRAGMENT(ZEL_GLSL_TEXTURE, "ZelGlsl_sample(texture, uv)", "");
// Mirrors the image vertically before sampling: uv.y 0.25 reads the row at 0.75.
const char alphaPassthruFlippedFragment[] =
	ZEL_GLSL_IMAGE_FRAGMENT(ZEL_GLSL_TEXTURE, "ZelGlsl_sample(texture, vec2(uv.x, 1.0 - uv.y))", "");
// Scales uv to pixels for the rectangle sampler: on an image 1920 pixels wide, uv.x 0.5 reads at
// 960.
const char rectangleFragment[] =
	ZEL_GLSL_IMAGE_FRAGMENT(ZEL_GLSL_RECT ZEL_GLSL_ALPHA, "ZelGlsl_sampleRect(texture, uv * textureSize)", " * alpha");
const char rectanglePassthruFragment[] =
	ZEL_GLSL_IMAGE_FRAGMENT(ZEL_GLSL_RECT, "ZelGlsl_sampleRect(texture, uv * textureSize)", "");
// The flip is done while the coordinate still runs from 0 to 1 and the scaling follows. With a
// height of 1080, uv.y 0.25 becomes 0.75 and then 810. Subtracting from 1.0 after the scaling
// would land outside the image.
const char rectanglePassthruFlippedFragment[] =
	ZEL_GLSL_IMAGE_FRAGMENT(ZEL_GLSL_RECT, "ZelGlsl_sampleRect(texture, vec2(uv.x, 1.0 - uv.y) * textureSize)", "");

// Writes the uniform as it stands, so its value must already be premultiplied to match the output
// of the other stages.
const char unlitColorFragment[] = R"(#version 120
uniform vec4 color;
void main()
{
	gl_FragColor = color;
}
)";

// The fade runs over 2 * d, where d is the distance from the centre. At sharpness 1 both limits
// meet at 0.5, a radius of 0.25; at sharpness 0 they are 0 and 1, so the colour fades from the
// centre out to radius 0.5. Adding delta, the change of d across a pixel, keeps the limits apart
// at full sharpness, where smoothstep would otherwise be undefined, and smooths the edge. Mixing
// towards vec4(0.0) fades colour and alpha together, as premultiplied output needs.
const char circleFragment[] = R"(#version 120
uniform vec4 color;
uniform float sharpness;
varying vec4 fragmentTextureCoordinate;
void main()
{
	float d = distance(fragmentTextureCoordinate.xy, vec2(0.5));
	float delta = fwidth(d);
	gl_FragColor = mix(color, vec4(0.0), smoothstep(sharpness / 2.0 - delta, 1.0 - sharpness / 2.0 + delta, 2.0 * d));
}
)";

// The rectangle fills texture coordinates 0.25 to 0.75; `dist` is 0.5 on its edge.
const char roundedRectangleFragment[] = R"(#version 120
uniform vec4 color;
uniform float sharpness;
uniform float roundness;
uniform float aspect;
varying vec4 fragmentTextureCoordinate;
void main()
{
	vec2 uv = fragmentTextureCoordinate.xy;
	float roundness2 = max(1.0 - sharpness, min(aspect, roundness));
	float diameter = max(roundness2 / 2.0, 0.001);
	float radius = diameter / 2.0;
	vec2 r = vec2(radius / aspect, radius);
	bool inCorner = false;
	vec2 centre = vec2(0.0);
	if (uv.x > 0.75 - r.x)
	{
		if (uv.y > 0.75 - r.y) { centre = vec2(0.75 - r.x, 0.75 - r.y); inCorner = true; }
		else if (uv.y < 0.25 + r.y) { centre = vec2(0.75 - r.x, 0.25 + r.y); inCorner = true; }
	}
	else if (uv.x < 0.25 + r.x)
	{
		if (uv.y > 0.75 - r.y) { centre = vec2(0.25 + r.x, 0.75 - r.y); inCorner = true; }
		else if (uv.y < 0.25 + r.y) { centre = vec2(0.25 + r.x, 0.25 + r.y); inCorner = true; }
	}
	float dist;
	if (inCorner)
		dist = distance((uv - centre) * vec2(aspect, 1.0) + centre, centre) / diameter;
	else
	{
		float n = (uv.x - 0.5) / aspect * (aspect * (1.0 - (1.0 - sharpness) * (1.0 - sharpness)));
		if (uv.y < 0.5 + n)
			dist = uv.y > 0.5 - n ? (uv.x - (0.75 - r.x)) * aspect : (0.25 + r.y) - uv.y;
		else
			dist = uv.y > 0.5 - n ? uv.y - (0.75 - r.y) : ((0.25 + r.x) - uv.x) * aspect;
		dist /= diameter;
	}
	float delta = fwidth(dist) / 2.0;
	if ((roundness2 < 0.1 && delta > 3.0) || (roundness2 > 0.1 && delta > 0.1))
		delta = 0.0;
	gl_FragColor = mix(color, vec4(0.0), smoothstep(sharpness / 2.0 - delta, 1.0 - sharpness / 2.0 + delta, dist));
}
)";

/* Lit stages: the lighting of a plane-space normal applied to a (premultiplied) colour. */
#define ZEL_GLSL_LIT_HEADER                                                                                 \
	"#version 120\n"                                                                                        \
	"include(ZelGlslAlpha)\n"                                                                               \
	"include(lighting)\n"                                                                                   \
	"vec3 shadeLit(vec3 color, vec4 specularColor, float specularPower, vec3 normal)\n"                \
	"{\n"                                                                                                   \
	"	vec3 ambient = vec3(0.0);\n"                                                                        \
	"	vec3 diffuse = vec3(0.0);\n"                                                                        \
	"	vec3 specular = vec3(0.0);\n"                                                                       \
	"	calculateLighting(specularPower, normal, ambient, diffuse, specular);\n"                            \
	"	return ambient * color + diffuse * color + specular * specularColor.rgb * specularColor.a;\n"       \
	"}\n"

// The surface is flat, so its plane-space normal is the constant (0, 0, 1). Lighting changes only
// rgb, and the output alpha is that of diffuseColor. In shadeLit the highlight is weighted by the
// specular colour's alpha, so an alpha of 0 there switches it off.
const char litColorFragment[] = ZEL_GLSL_LIT_HEADER R"(uniform vec4 diffuseColor;
uniform vec4 specularColor;
uniform float specularPower;
void main()
{
	gl_FragColor = vec4(shadeLit(diffuseColor.rgb, specularColor, specularPower, vec3(0.0, 0.0, 1.0)), diffuseColor.a);
}
)";

// Alpha scales the sample before lighting, so the ambient and diffuse parts fade with it, but
// shadeLit adds the highlight without that scaling. This is why the discard test stands before the
// lighting: a highlight would otherwise be added to pixels whose alpha is 0 as well.
const char litImageFragment[] = ZEL_GLSL_LIT_HEADER R"(uniform sampler2D texture;
uniform float alpha;
uniform vec4 specularColor;
uniform float specularPower;
varying vec4 fragmentTextureCoordinate;
void main()
{
	vec4 color = ZelGlsl_sample(texture, fragmentTextureCoordinate.xy) * alpha;
	ZelGlsl_discardInvisible(color.a);
	gl_FragColor = vec4(shadeLit(color.rgb, specularColor, specularPower, vec3(0.0, 0.0, 1.0)), color.a);
}
)";

// The specular image's alpha does two jobs: shadeLit weights the highlight by it, and it sets the
// exponent by the formula of specularPower in the built-in makers, so 0.9 gives about 10. In the
// normal image, red and green are spread from 0..1 to -1..1 while blue is used as it is; (0.5,
// 0.5, 1) gives the flat normal (0, 0, 1). Normalizing afterwards makes up for filtered or rounded
// texels.
const char litImageDetailsFragment[] = ZEL_GLSL_LIT_HEADER R"(uniform sampler2D texture;
uniform float alpha;
uniform sampler2D specularImage;
uniform sampler2D normalImage;
varying vec4 fragmentTextureCoordinate;
void main()
{
	vec2 uv = fragmentTextureCoordinate.xy;
	vec4 color = ZelGlsl_sample(texture, uv) * alpha;
	ZelGlsl_discardInvisible(color.a);
	vec4 specularColor = ZelGlsl_sample(specularImage, uv);
	vec4 n = ZelGlsl_sample(normalImage, uv);
	vec3 normal = normalize(vec3(2.0 * n.r - 1.0, 2.0 * n.g - 1.0, n.b));
	gl_FragColor = vec4(shadeLit(color.rgb, specularColor, 1.0 / (1.0001 - specularColor.a), normal), color.a);
}
)";

/* Gradients: `position` gives x, 0 to 1 from the first colour to the last; the strip has 16 texels
 * per pair of input colours, eased within each pair. */
#define ZEL_GLSL_GRADIENT_FRAGMENT(position)                                               \
	"#version 120\n"                                                                       \
	"include(ZelGlslAlpha)\n"                                                              \
	"include(ZelGlslRandom)\n"                                                             \
	"uniform sampler2D gradientStrip;\n"                                                   \
	"uniform float inputColorCount;\n"                                                     \
	"uniform float stripColorCount;\n"                                                     \
	"uniform float noiseAmount;\n"                                                         \
	"varying vec4 fragmentTextureCoordinate;\n" position                                   \
	"void main()\n"                                                                        \
	"{\n"                                                                                  \
	"	vec2 uv = fragmentTextureCoordinate.xy;\n"                                         \
	"	float x = gradientPosition(uv) * (inputColorCount - 1.0);\n"             \
	"	x = floor(x) + smoothstep(0.0, 1.0, fract(x));\n"                                  \
	"	x /= inputColorCount - 1.0;\n"                                                     \
	"	float w = (1.0 / stripColorCount) / 2.0;\n"                                        \
	"	x = x * (1.0 - 2.0 * w) + w;\n"                                                    \
	"	vec4 color = ZelGlsl_sample(gradientStrip, vec2(clamp(x, w, 1.0 - w), 0.5));\n"    \
	"	ZelGlsl_discardInvisible(color.a);\n"                                              \
	"	color.rgb += (ZelGlsl_random2D3D(uv) - 0.5) * noiseAmount;\n"                      \
	"	gl_FragColor = color;\n"                                                           \
	"}\n"

// The distance of uv's projection onto start -> end, in units of that line's length.
const char linearGradientFragment[] = ZEL_GLSL_GRADIENT_FRAGMENT(R"(uniform vec2 start;
uniform vec2 end;
float gradientPosition(vec2 uv)
{
	vec2 direction = end - start;
	float lengthSquared = dot(direction, direction);
	vec2 pol = lengthSquared > 0.0 ? start + direction * (dot(uv - start, direction) / lengthSquared) : uv;
	return dot(pol - start, direction) > 0.0 ? distance(start, pol) / distance(start, end) : 0.0;
}
)");

// Both points are scaled before measuring, so distances are in units of the width. On a 1920 by
// 1080 surface with centre (0.5, 0.5) and radius 0.5, uv (0.5, 1) lies 0.28125 away, which gives
// position 0.5625. With 3 colours the macro turns that into 1.125, eases the fraction to about
// 0.043 and so samples just past the second colour. Positions beyond 1 are clamped there to the
// centre of the strip's last texel, so the last colour fills everything outside the radius.
const char radialGradientFragment[] = ZEL_GLSL_GRADIENT_FRAGMENT(R"(uniform vec2 center;
uniform float radius;
uniform vec2 scale;
float gradientPosition(vec2 uv)
{
	return distance(center * scale, uv * scale) / radius;
}
)");

// The frame behind the object, displaced by fractal noise, each channel by its own amount.
const char frostedGlassFragment[] = R"(#version 120
include(ZelGlslAlpha)
include(noise3D)
uniform sampler2D colorBuffer;
uniform vec2 viewportSize;
uniform float aspectRatio;
uniform vec4 color;
uniform float noiseTime;
uniform float noiseAmount;
uniform float noiseScale;
uniform float chromaticAberration;
uniform int levels;
uniform float roughness;
uniform float spacing;
uniform int iterations;
varying vec4 fragmentTextureCoordinate;
void main()
{
	vec2 uv = fragmentTextureCoordinate.xy;
	vec2 t = gl_FragCoord.xy / viewportSize;
	vec4 sum = vec4(0.0);
	for (int i = 0; i < iterations; ++i)
	{
		vec3 c = vec3(uv.x - 0.5 + float(i), (uv.y - 0.5) / aspectRatio, noiseTime);
		c.xy *= noiseScale;
		vec2 o = snoise3D2DFractal(c, levels, roughness, spacing);
		sum += ZelGlsl_sample(colorBuffer, t + o * noiseAmount * (1.0 - chromaticAberration / 3.0)) * vec4(1.0, 0.0, 0.0, 1.0 / 3.0);
		sum += ZelGlsl_sample(colorBuffer, t + o * noiseAmount) * vec4(0.0, 1.0, 0.0, 1.0 / 3.0);
		sum += ZelGlsl_sample(colorBuffer, t + o * noiseAmount * (1.0 + chromaticAberration / 3.0)) * vec4(0.0, 0.0, 1.0, 1.0 / 3.0);
	}
	vec4 result = sum / float(iterations);
	if (result.a > 0.0)
		result.rgb /= result.a;
	result *= color;
	result.rgb = clamp(result.rgb, 0.0, 1.0);
	result.rgb *= result.a;
	gl_FragColor = result;
}
)";
} // namespace zel::glsl
