/* Moving a finished file into place: a rename, which replaces a file already there; across file
 * systems a copy into a fresh file beside the target, renamed over it once complete, then the
 * source unlinked, so the target is never a half file. */
#ifndef ZEL_LIBRARY_SHELL_MOVE_FILE_H
#define ZEL_LIBRARY_SHELL_MOVE_FILE_H

#include <string>

namespace ZelShell {

/* False with the system's words for the failure in `error`; the source is then left as it was. */
bool moveFile(const std::string &from, const std::string &to, std::string &error);

}  // namespace ZelShell

#endif
