/* Replays a fuzz target's corpus: every file in the folders given on the command line is fed once
 * to the target, so inputs that once crashed keep being checked in ordinary builds. */
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
	size_t count = 0;
	for (int i = 1; i < argc; ++i)
	{
		if (!std::filesystem::is_directory(argv[i]))
			continue;
		for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[i]))
		{
			if (!entry.is_regular_file())
				continue;
			std::ifstream in(entry.path(), std::ios::binary);
			std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
			++count;
		}
	}
	printf("%zu inputs replayed\n", count);
	return 0;
}
