/* Moving a finished movie into place: within a file system and across one, over an existing file,
 * and a failure that leaves the source as it was. */
#include "library/shell/move_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// mkdtemp rewrites the six X's in place, so pattern holds the real folder name once it succeeds.
// An empty string means that no folder was made.
std::string makeFolder(const std::string &parent)
{
	std::string pattern = parent + "/move_file_XXXXXX";
	return mkdtemp(pattern.data()) ? pattern : std::string();
}

void write(const std::string &path, const std::string &text)
{
	std::ofstream(path) << text;
}

std::string read(const std::string &path)
{
	std::stringstream text;
	text << std::ifstream(path).rdbuf();
	return text.str();
}

bool exists(const std::string &path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// Counts hidden files too and skips just "." and "..", so a leftover with a dotted name still
// shows up. "..a" counts because its third character is not the terminator.
int entries(const std::string &folder)
{
	int count = 0;
	if (DIR *dir = opendir(folder.c_str()))
	{
		while (dirent *entry = readdir(dir))
			count += entry->d_name[0] != '.' || (entry->d_name[1] && (entry->d_name[1] != '.' || entry->d_name[2]));
		closedir(dir);
	}
	return count;
}

dev_t deviceOf(const std::string &path)
{
	struct stat info = {};
	stat(path.c_str(), &info);
	return info.st_dev;
}

}  // namespace

TEST(MoveFile, MovesWithinAndAcrossFileSystemsReplacingWhatIsThere)
{
	const std::string here = makeFolder(testing::TempDir().empty() ? "/tmp" : testing::TempDir());
	const std::string there = makeFolder("/dev/shm");
	ASSERT_FALSE(here.empty());
	ASSERT_FALSE(there.empty());
	// A rename cannot cross devices. With both folders on one device the "across" cases would only
	// repeat the "same" ones.
	if (deviceOf(here) == deviceOf(there))
		GTEST_SKIP() << "/dev/shm is on the same file system";
	struct Case
	{
		const char *name;
		std::string targetFolder;
		bool targetExists;
	};
	for (const Case &c : {Case{"same", here, false}, Case{"same over", here, true}, Case{"across", there, false},
						  Case{"across over", there, true}})
	{
		SCOPED_TRACE(c.name);
		const std::string source = here + "/source", target = c.targetFolder + "/target.mov";
		write(source, std::string(3 << 20, 'm'));  // more than one buffer of the copy
		if (c.targetExists)
			write(target, "old");
		std::string error;
		EXPECT_TRUE(ZelShell::moveFile(source, target, error)) << error;
		EXPECT_EQ(read(target), std::string(3 << 20, 'm'));
		EXPECT_FALSE(exists(source));
		// The one entry is the target. A leftover in either folder, hidden or not, would make it
		// 2.
		EXPECT_EQ(entries(here) + entries(there), 1);  // no partial copy left
		// Each case must start with both folders empty, or the count above would be off, and rmdir
		// at the end removes only empty folders.
		unlink(target.c_str());
	}
	rmdir(here.c_str());
	rmdir(there.c_str());
}

TEST(MoveFile, AFailureSaysWhyAndKeepsTheSource)
{
	const std::string here = makeFolder(testing::TempDir().empty() ? "/tmp" : testing::TempDir());
	const std::string there = makeFolder("/dev/shm");
	// The source stays in `here` both times; `folder` only picks where the target would go, first
	// the same file system, then /dev/shm.
	for (const std::string &folder : {here, there})
	{
		SCOPED_TRACE(folder);
		const std::string source = here + "/source";
		write(source, "movie");
		std::string error;
		// The target's folder is missing (across file systems the copy has nowhere to go).
		EXPECT_FALSE(ZelShell::moveFile(source, folder + "/missing/target.mov", error));
		EXPECT_NE(error.find("missing/target.mov"), std::string::npos) << error;
		EXPECT_NE(error.find("No such file"), std::string::npos) << error;
		EXPECT_EQ(read(source), "movie");
		unlink(source.c_str());
	}
	// The failed move must not leave a partial file or create the missing folder.
	EXPECT_EQ(entries(there), 0);
	rmdir(here.c_str());
	rmdir(there.c_str());
}
