/* Moving a file with POSIX calls: rename, else (another file system) copy, sync and rename. */
#include "library/shell/move_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

class FileDescriptor
{
public:
	explicit FileDescriptor(int fd) : fd_(fd) {}
	~FileDescriptor()
	{
		if (fd_ >= 0)
			close(fd_);
	}
	FileDescriptor(const FileDescriptor &) = delete;
	FileDescriptor &operator=(const FileDescriptor &) = delete;
	int get() const { return fd_; }
	/* Closes now, so that a failure to close is seen. */
	bool closeChecked()
	{
		const int fd = fd_;
		fd_ = -1;
		return close(fd) == 0;
	}

private:
	int fd_;
};

std::string describe(const std::string &path)
{
	return path + ": " + strerror(errno);
}

bool copyAll(int from, int to)
{
	std::vector<char> buffer(1 << 20);
	for (;;)
	{
		const ssize_t got = read(from, buffer.data(), buffer.size());
		if (got == 0)
			return true;
		if (got < 0)
		{
			if (errno == EINTR)
				continue;
			return false;
		}
		for (ssize_t done = 0; done < got;)
		{
			const ssize_t put = write(to, buffer.data() + done, size_t(got - done));
			if (put < 0 && errno != EINTR)
				return false;
			done += put > 0 ? put : 0;
		}
	}
}

/* The copy goes to a fresh private file in the target's folder and takes the target's name only
 * when it is complete and on disk. */
bool copyThenUnlink(const std::string &from, const std::string &to, std::string &error)
{
	FileDescriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
	if (source.get() < 0)
		return error = describe(from), false;
	const size_t slash = to.rfind('/');
	std::string partial = (slash == std::string::npos ? std::string() : to.substr(0, slash + 1)) + ".movie-XXXXXX";
	FileDescriptor target(mkostemp(partial.data(), O_CLOEXEC));
	if (target.get() < 0)
		return error = describe(to), false;
	if (!copyAll(source.get(), target.get()) || fsync(target.get()) != 0 || !target.closeChecked() ||
		rename(partial.c_str(), to.c_str()) != 0)
	{
		error = describe(to);
		unlink(partial.c_str());
		return false;
	}
	unlink(from.c_str());
	return true;
}

}  // namespace

bool ZelShell::moveFile(const std::string &from, const std::string &to, std::string &error)
{
	if (rename(from.c_str(), to.c_str()) == 0)
		return true;
	if (errno != EXDEV)
		return error = describe(to), false;
	return copyThenUnlink(from, to, error);
}
