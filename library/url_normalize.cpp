/* URL normalisation, path escaping and URL splitting. Nothing is kept between calls: the working
 * folder, HOME and the executable's place are read afresh each time, so any thread may call. */
#include "library/url_normalize.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"
#include "type/text.h"

#include <http_parser.h>
#include <libgen.h>
#include <pwd.h>
#include <regex.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" {
const char *ZelUrl_fileScheme = "file://";
const char ZelUrl_reservedCharacters[44] = {
	0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10,
	0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
	'"', '$', '&', '+', ',', ':', ';', '=', '?', '@', '#', ' ', '%',
};
}

namespace {

const size_t fileSchemeLength = 7;
// U+A789 MODIFIER LETTER COLON: what a ':' of a file URL is in a POSIX path, and back.
const char pathColon[] = "\xea\x9e\x89";

struct FreeDeleter
{
	void operator()(void *p) const { free(p); }
};
using MallocText = std::unique_ptr<char, FreeDeleter>;

bool isReserved(unsigned char c)
{
	return c && memchr(ZelUrl_reservedCharacters, c, sizeof ZelUrl_reservedCharacters);
}

bool isFileUrl(const char *url)
{
	return url && strncmp(url, ZelUrl_fileScheme, fileSchemeLength) == 0;
}

// Disposes of a registered text that nobody retained.
void dispose(ZelText text)
{
	ZelRetain(text);
	ZelRelease(text);
}

std::string homeFolder()
{
	if (const char *home = getenv("HOME"))
		return home;
	// Without HOME, the password database's home of the user.
	long size = sysconf(_SC_GETPW_R_SIZE_MAX);
	std::string buffer(size > 0 ? size_t(size) : 16384, '\0');
	passwd entry, *found = nullptr;
	if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
		return found->pw_dir;
	return "";
}

std::string workingFolder()
{
	MallocText cwd(getcwd(nullptr, 0));
	return cwd ? cwd.get() : "";
}

// The path with symbolic links, "." and ".." resolved; as given when that fails (not there yet).
std::string resolved(const std::string &path)
{
	MallocText real(realpath(path.c_str(), nullptr));
	return real ? real.get() : path;
}

// <executable's folder>/../Resources resolved, or "" when there is none.
std::string resourcesFolder()
{
	MallocText executable(realpath("/proc/self/exe", nullptr));
	if (!executable)
		return "";
	MallocText resources(realpath((std::string(dirname(executable.get())) + "/../Resources").c_str(), nullptr));
	return resources && access(resources.get(), F_OK) == 0 ? resources.get() : "";
}

// The absolute path a relative url stands for.
std::string absoluteForRelative(const char *url, bool isSave)
{
	std::string cwd = workingFolder();
	// A program started from the desktop runs in "/": its relative paths are its resources'.
	if (cwd == "/")
	{
		std::string resources = resourcesFolder();
		if (!resources.empty())
			return isSave ? homeFolder() + "/Desktop/" + url : resources + "/" + url;
	}
	return cwd + "/" + url;
}

std::string escaped(const char *path)
{
	static const char hex[] = "0123456789abcdef";
	std::string out;
	out.reserve(strlen(path));
	for (const char *p = path; *p; ++p)
	{
		unsigned char c = static_cast<unsigned char>(*p);
		if (isReserved(c))
			out += {'%', hex[c >> 4], hex[c & 15]};
		else if (strncmp(p, pathColon, 3) == 0)
		{
			out += "%3a";
			p += 2;
		}
		else
			out += char(c);
	}
	return out;
}

// A field of a split URL as a registered text, or NULL when the URL lacks it.
ZelText field(const char *url, const http_parser_url &parts, http_parser_url_fields which)
{
	if (!(parts.field_set & (1 << which)))
		return nullptr;
	return ZelText_makeWithMaxLength(url + parts.field_data[which].off, parts.field_data[which].len);
}

void store(ZelText *out, ZelText value)
{
	if (out)
		*out = value;
	else
		dispose(value);
}

} // namespace

extern "C" bool ZelUrl_urlContainsScheme(ZelText url)
{
	if (!url)
		return false;
	// In the bracket, "+-\" is a range: 0x2B to 0x5C, which takes in ',', '/', ':', '?', '@' and more.
	regex_t scheme;
	if (regcomp(&scheme, "^[a-zA-Z][a-zA-Z0-9+-\\.]+://", REG_EXTENDED | REG_NOSUB) != 0)
		return false;
	bool found = regexec(&scheme, url, 0, nullptr, 0) == 0;
	regfree(&scheme);
	return found;
}

extern "C" bool ZelUrl_urlIsAbsoluteFilePath(ZelText url)
{
	return url && url[0] == '/';
}

extern "C" bool ZelUrl_urlIsUserRelativeFilePath(ZelText url)
{
	return url && url[0] == '~';
}

extern "C" bool ZelUrl_isRelativePath(ZelText url)
{
	return url && url[0] && !ZelUrl_urlContainsScheme(url) && !ZelUrl_urlIsAbsoluteFilePath(url) &&
		   !ZelUrl_urlIsUserRelativeFilePath(url);
}

extern "C" ZelText ZelUrl_escapePosixPath(ZelText posixPath)
{
	return posixPath ? ZelText_make(escaped(posixPath).c_str()) : nullptr;
}

extern "C" ZelText ZelUrl_getPosixPath(ZelUrl url)
{
	if (!isFileUrl(url))
		return nullptr;
	std::string path;
	for (const char *p = url + fileSchemeLength; *p; ++p)
	{
		char c = *p;
		// An escape cut short by the end of the text stays as it stands.
		if (c == '%' && p[1] && p[2])
		{
			c = char(16 * ZelInteger_makeFromHexByte(p[1]) + ZelInteger_makeFromHexByte(p[2]));
			p += 2;
		}
		if (c == ':')
			path += pathColon;
		else
			path += c;
	}
	// An escaped NUL ("%00") ends the text there.
	return ZelText_make(path.c_str());
}

extern "C" ZelUrl ZelUrl_normalize(ZelText url, bool isSave)
{
	if (!url)
		return nullptr;
	std::string normalized;
	if (ZelUrl_urlContainsScheme(url))
	{
		for (const char *p = url; *p; ++p)
			if (*p == ' ')
				normalized += "%20";
			else
				normalized += *p;
	}
	else
	{
		std::string path;
		if (ZelUrl_urlIsAbsoluteFilePath(url))
			path = url;
		else if (ZelUrl_urlIsUserRelativeFilePath(url))
			path = homeFolder() + (url + 1); // "~name/x" is HOME + "name/x"
		else
			path = absoluteForRelative(url, isSave);
		normalized = ZelUrl_fileScheme + escaped(resolved(path).c_str());
	}
	if (!normalized.empty() && normalized.back() == '/')
		normalized.pop_back();
	return ZelText_make(normalized.c_str());
}

extern "C" bool ZelUrl_getParts(ZelUrl url, ZelText *scheme, ZelText *user, ZelText *host, ZelInteger *port,
								ZelText *path, ZelText *query, ZelText *fragment)
{
	if (!url || !url[0])
		return false;
	size_t length = strlen(url);
	http_parser_url parts;
	http_parser_url_init(&parts);
	// Field offsets are 16-bit: a longer URL would be split at the wrong places.
	bool parsed = length <= UINT16_MAX && http_parser_parse_url(url, length, 0, &parts) == 0;
	if (!parsed)
	{
		// The splitter refuses "file:///...": such a URL's path is what follows "file://".
		if (!isFileUrl(url))
			return false;
		store(scheme, ZelText_make("file"));
		store(user, nullptr);
		store(host, nullptr);
		if (port)
			*port = 0;
		store(path, ZelText_make(url + fileSchemeLength));
		store(query, nullptr);
		store(fragment, nullptr);
		return true;
	}
	store(scheme, field(url, parts, UF_SCHEMA));
	store(user, field(url, parts, UF_USERINFO));
	store(host, field(url, parts, UF_HOST));
	store(path, field(url, parts, UF_PATH));
	store(query, field(url, parts, UF_QUERY));
	store(fragment, field(url, parts, UF_FRAGMENT));
	if (port)
	{
		*port = 0;
		if (parts.field_set & (1 << UF_PORT))
			*port = parts.port;
		else if (parts.field_set & (1 << UF_SCHEMA))
		{
			std::string name(url + parts.field_data[UF_SCHEMA].off, parts.field_data[UF_SCHEMA].len);
			*port = name == "http" ? 80 : name == "https" ? 443 : 0;
		}
	}
	return true;
}

extern "C" bool ZelUrl_getFileParts(ZelUrl url, ZelText *path, ZelText *folder, ZelText *fileName, ZelText *extension)
{
	if (!url || !url[0])
		return false;
	ZelText posixPath = ZelUrl_getPosixPath(url);
	if (!posixPath)
	{
		store(path, nullptr);
		return false;
	}

	int pathLength = int(ZelText_length(posixPath));
	int slash = int(ZelText_findLastOccurrence(posixPath, "/"));
	ZelText fullName;
	if (slash)
	{
		store(folder, ZelText_substring(posixPath, 1, slash));
		fullName = slash < pathLength ? ZelText_substring(posixPath, slash + 1, pathLength - slash) : nullptr;
	}
	else
	{
		store(folder, nullptr);
		fullName = ZelText_make(posixPath);
	}

	int dot = fullName ? int(ZelText_findLastOccurrence(fullName, ".")) : 0;
	if (dot)
	{
		int nameLength = int(ZelText_length(fullName));
		store(fileName, ZelText_substring(fullName, 1, dot - 1));
		store(extension, ZelText_substring(fullName, dot + 1, nameLength - dot));
	}
	else
	{
		store(fileName, ZelText_make(fullName ? fullName : ""));
		store(extension, nullptr);
	}
	dispose(fullName);
	// Last: with no path wanted, this disposes of it.
	store(path, posixPath);
	return true;
}

extern "C" bool ZelUrl_isBundle(ZelUrl url)
{
	if (!url || !url[0])
		return false;
	ZelText path = ZelUrl_getPosixPath(url);
	if (!path)
		return false;
	ZelRetain(path);
	bool isBundle = false;
	struct stat status;
	if (!ZelText_length(path))
		ZEL_LOG("Error: Couldn't check '%s': Invalid URL.", url);
	else if (stat(path, &status) != 0)
		ZEL_LOG("Error: Couldn't check '%s': %s", url, strerror(errno));
	else if (S_ISDIR(status.st_mode))
	{
		// Folders that the desktop shows as one item.
		static const char *const bundleExtensions[] = {".app", ".bundle", ".framework", ".plugin"};
		std::string name(path);
		while (name.size() > 1 && name.back() == '/')
			name.pop_back();
		for (const char *e : bundleExtensions)
			if (name.size() > strlen(e) && strcasecmp(name.c_str() + name.size() - strlen(e), e) == 0)
				isBundle = true;
	}
	ZelRelease(path);
	return isBundle;
}

extern "C" ZelText ZelUrl_appendFileExtension(ZelUrl url, const ZelText *extensions, unsigned int extensionCount)
{
	if (!url)
		return nullptr;
	if (const char *dot = strrchr(url, '.'))
	{
		std::string extension(dot + 1);
		for (char &c : extension)
			c = char(tolower(static_cast<unsigned char>(c)));
		for (unsigned int i = 0; i < extensionCount; ++i)
			if (extensions[i] && extension == extensions[i])
				return ZelText_make(url);
	}
	// With no extension to add there is nothing to append.
	if (!extensionCount || !extensions[0])
		return ZelText_make(url);
	return ZelText_make((std::string(url) + "." + extensions[0]).c_str());
}
