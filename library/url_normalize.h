/* URL services: normalising whatever a user types (a URL, an absolute, "~" or relative path) into
 * an absolute URL, mapping POSIX paths to and from "file://" URLs, and splitting URLs into parts.
 * Texts returned are registered with the heap and not retained; the caller retains what it keeps. */
#ifndef ZEL_LIBRARY_URL_NORMALIZE_H
#define ZEL_LIBRARY_URL_NORMALIZE_H

#include "type/integer.h"
#include "type/url.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelUrl_fileScheme; /* "file://" */
/* The 44 bytes the path escaper writes as "%xx": 0x01-0x1F, then " $ & + , : ; = ? @ #, space, %. */
extern const char ZelUrl_reservedCharacters[44];

/* NULL gives NULL. A URL with a scheme keeps everything but its spaces ("%20"); a path becomes a
 * "file://" URL of its resolved absolute form. One trailing '/' is dropped. */
ZelUrl ZelUrl_normalize(ZelText url, bool isSave);
/* Two or more scheme characters before "://" (a one-letter "a://" is a relative path). */
bool ZelUrl_urlContainsScheme(ZelText url);
bool ZelUrl_urlIsAbsoluteFilePath(ZelText url);
bool ZelUrl_urlIsUserRelativeFilePath(ZelText url);
bool ZelUrl_isRelativePath(ZelText url);

/* Reserved bytes as "%xx" (lower case); U+A789 (the colon look-alike of paths) as "%3a". NULL
 * gives NULL. */
ZelText ZelUrl_escapePosixPath(ZelText posixPath);
/* The unescaped path of a "file://" URL, every ':' as U+A789; NULL for any other URL. */
ZelText ZelUrl_getPosixPath(ZelUrl url);

/* Splits url; every out pointer may be NULL. Missing parts give NULL; the port is the explicit one,
 * else 80 for "http", 443 for "https", else 0. A "file://" URL gives scheme "file" and the text
 * after "file://" as its path. False for an empty or unparsable URL. */
bool ZelUrl_getParts(ZelUrl url, ZelText *scheme, ZelText *user, ZelText *host, ZelInteger *port,
					 ZelText *path, ZelText *query, ZelText *fragment);
/* Path, folder (with its trailing '/'), file name and extension of a file URL; false for others. */
bool ZelUrl_getFileParts(ZelUrl url, ZelText *path, ZelText *folder, ZelText *fileName, ZelText *extension);
/* Whether a file URL names a bundle: a folder named with a bundle extension (".app" and the like). */
bool ZelUrl_isBundle(ZelUrl url);
/* url when the text after its last '.' is (lower-cased) one of the extensions, else url + "." +
 * the first extension. */
ZelText ZelUrl_appendFileExtension(ZelUrl url, const ZelText *extensions, unsigned int extensionCount);

#ifdef __cplusplus
}
#endif

#endif
