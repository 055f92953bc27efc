/* Shader uniforms: the setters and getter of named values, and how each value type reaches GL at
 * activation. One table maps each type text to its GL form. */
#include "type/shader.h"
#include "type/shader_internal.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The kind of glUniform call a value needs. Several value types can share one form, so bindUniform
// switches on this rather than on the type text.
enum class GlForm
{
	Sampler,
	Int,
	Float,
	Vec2,
	Vec3,
	Vec4,
};
// Searched by exact type text when a uniform is bound. The text must match what the setters pass
// to setUniform, or the value is logged as unknown and never reaches GL.
const struct
{
	const char *type;
	GlForm form;
} uniformTypes[] = {
	{"ZelImage", GlForm::Sampler},   {"ZelBoolean", GlForm::Int},   {"ZelInteger", GlForm::Int},
	{"ZelReal", GlForm::Float},      {"ZelPoint2d", GlForm::Vec2},  {"ZelPoint3d", GlForm::Vec3},
	{"ZelPoint4d", GlForm::Vec4},    {"ZelColor", GlForm::Vec4},
};

// Call with the shader locked. The result points into the uniforms array, which setUniform may
// move when it adds a name, so it must not be kept past the unlock.
ZelShaderUniform *findUniform(ZelShader shader, const char *name)
{
	for (uint32_t i = 0; i < shader->uniformsCount; ++i)
		if (strcmp(shader->uniforms[i].name, name) == 0)
			return &shader->uniforms[i];
	return nullptr;
}

/* Sets or adds the named uniform under the shader's lock; `store` writes (and retains) the new
 * value. The old value is released only after the new one is held, so setting the same image
 * again keeps it alive. */
template <typename Store>
void setUniform(ZelShader shader, const char *name, const char *type, Store store)
{
	zel::lockShader(shader);
	ZelShaderUniform *uniform = findUniform(shader, name);
	if (uniform)
	{
		// A copy keeps the old type and image pointers reachable once the fields are overwritten.
		// The name is not touched, as it already matches.
		ZelShaderUniform old = *uniform;
		uniform->type = ZelText_make(type);
		ZelRetain(uniform->type);
		store(*uniform);
		// The old type decides this, not the new one: a name that changes from ZelImage to ZelReal
		// still gives up its image here.
		if (zel::isImageUniform(old))
			ZelRelease(old.value.image);
		// Last, because isImageUniform reads this text.
		ZelRelease(old.type);
	}
	else
	{
		auto *grown = static_cast<ZelShaderUniform *>(
			realloc(shader->uniforms, (shader->uniformsCount + 1) * sizeof(ZelShaderUniform)));
		shader->uniforms = grown;
		uniform = &grown[shader->uniformsCount++];
		// realloc leaves the added element's bytes undefined.
		memset(uniform, 0, sizeof *uniform);
		uniform->name = ZelText_make(name);
		ZelRetain(uniform->name);
		uniform->type = ZelText_make(type);
		ZelRetain(uniform->type);
		store(*uniform);
	}
	zel::unlockShader(shader);
}
} // namespace

namespace zel
{
// Tells whether value.image is the member in use, and so whether the uniform holds a reference to
// an image that must be released.
bool isImageUniform(const ZelShaderUniform &uniform)
{
	return strcmp(uniform.type, "ZelImage") == 0;
}

// Returns true when a texture unit was taken, and then advances unit for the next sampler. The
// glUniform calls act on the program in use, so location must belong to that program.
bool bindUniform(const ZelShaderUniform &uniform, GLint location, GLint &unit)
{
	for (const auto &t : uniformTypes)
	{
		if (strcmp(uniform.type, t.type) != 0)
			continue;
		const auto &v = uniform.value;
		switch (t.form)
		{
		case GlForm::Sampler:
			// glBindTexture acts on the active unit, so the unit is selected first.
			glActiveTexture(GL_TEXTURE0 + unit);
			if (v.image)
				glBindTexture(v.image->glTextureTarget, v.image->glTextureId);
			else
			{
				// No image: nothing is sampled on this unit, whichever target the program reads.
				glBindTexture(GL_TEXTURE_2D, 0);
				glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
			}
			// A sampler takes the plain index, not the GL_TEXTURE0 value: with unit 2 the uniform
			// is set to 2 and unit becomes 3.
			glUniform1i(location, unit++);
			return true;
		case GlForm::Int: glUniform1i(location, (GLint)v.integer); break;
		case GlForm::Float: glUniform1f(location, (GLfloat)v.real); break;
		case GlForm::Vec2: glUniform2f(location, v.point2d.x, v.point2d.y); break;
		case GlForm::Vec3: glUniform3f(location, v.point3d.x, v.point3d.y, v.point3d.z); break;
		// A ZelColor was stored through value.color, so reading it here relies on both members
		// sharing storage and component order.
		case GlForm::Vec4: glUniform4f(location, v.point4d.x, v.point4d.y, v.point4d.z, v.point4d.w); break;
		}
		return false;
	}
	ZEL_LOG("Error: Unknown type %s for '%s'", uniform.type, uniform.name);
	return false;
}

// Gives back the references setUniform took. The type goes last because it decides whether there
// is an image to release.
void releaseUniform(const ZelShaderUniform &uniform)
{
	ZelRelease(uniform.name);
	if (isImageUniform(uniform))
		ZelRelease(uniform.value.image);
	ZelRelease(uniform.type);
}
} // namespace zel

extern "C" {

void ZelShader_setUniform_ZelImage(ZelShader shader, const char *name, ZelImage image)
{
	// Runs inside setUniform's lock and before the previous image is released.
	setUniform(shader, name, "ZelImage", [image](ZelShaderUniform &u) {
		u.value.image = image;
		ZelRetain(image);
	});
}

void ZelShader_setUniform_ZelBoolean(ZelShader shader, const char *name, ZelBoolean value)
{
	setUniform(shader, name, "ZelBoolean", [value](ZelShaderUniform &u) { u.value.boolean = value; });
}

void ZelShader_setUniform_ZelInteger(ZelShader shader, const char *name, ZelInteger value)
{
	setUniform(shader, name, "ZelInteger", [value](ZelShaderUniform &u) { u.value.integer = value; });
}

void ZelShader_setUniform_ZelReal(ZelShader shader, const char *name, ZelReal value)
{
	setUniform(shader, name, "ZelReal", [value](ZelShaderUniform &u) { u.value.real = value; });
}

void ZelShader_setUniform_ZelPoint2d(ZelShader shader, const char *name, ZelPoint2d value)
{
	setUniform(shader, name, "ZelPoint2d", [value](ZelShaderUniform &u) { u.value.point2d = value; });
}

void ZelShader_setUniform_ZelPoint3d(ZelShader shader, const char *name, ZelPoint3d value)
{
	setUniform(shader, name, "ZelPoint3d", [value](ZelShaderUniform &u) { u.value.point3d = value; });
}

void ZelShader_setUniform_ZelPoint4d(ZelShader shader, const char *name, ZelPoint4d value)
{
	setUniform(shader, name, "ZelPoint4d", [value](ZelShaderUniform &u) { u.value.point4d = value; });
}

void ZelShader_setUniform_ZelColor(ZelShader shader, const char *name, ZelColor value)
{
	// The stored colour is the premultiplied one, so what reaches GL differs from the argument
	// unless premultiplying leaves it as it was.
	ZelColor premultiplied = ZelColor_premultiply(value);
	setUniform(shader, name, "ZelColor", [premultiplied](ZelShaderUniform &u) { u.value.color = premultiplied; });
}

// NULL for an unknown name and for a uniform of another type. The image is not retained for the
// caller; the reference stays the shader's.
ZelImage ZelShader_getUniform_ZelImage(ZelShader shader, const char *name)
{
	zel::lockShader(shader);
	ZelShaderUniform *uniform = findUniform(shader, name);
	ZelImage image = uniform && zel::isImageUniform(*uniform) ? uniform->value.image : nullptr;
	zel::unlockShader(shader);
	return image;
}

} // extern "C"
