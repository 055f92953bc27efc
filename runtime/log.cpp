/* ZelLog: one line per message to standard error (coloured per process), the system log and the
 * 20-line history that the crash-report record carries, plus the clock, the debug switch and
 * backtraces that go with it. */
#include "runtime/log.h"

#include "platform/dispatch/dispatch.h"

#include <json-c/json.h>

#include <execinfo.h>
#include <strings.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

extern "C" {
double ZelLogStartTime;
char *ZelLogHistory[ZelLogHistoryLength];
ZelQueue ZelLogHistoryQueue;
/* Only `message` is ever set. Kept in a section of its own so that a crash tool can find it. */
__attribute__((section("__crash_info"), used)) ZelCrashReportRecord ZelCrashReport = {4, 0, 0, 0, 0, 0, 0};
}

namespace {

/* A heap text of exactly the formatted length; the caller frees it. */
char *formatHeapTextV(const char *format, va_list arguments)
{
	va_list measuring;
	va_copy(measuring, arguments);
	int length = vsnprintf(nullptr, 0, format, measuring);
	va_end(measuring);
	if (length < 0)
		length = 0;
	char *text = static_cast<char *>(malloc(size_t(length) + 1));
	if (length > 0)
		vsnprintf(text, size_t(length) + 1, format, arguments);
	else
		text[0] = 0;
	return text;
}

__attribute__((format(printf, 1, 2))) char *formatHeapText(const char *format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	char *text = formatHeapTextV(format, arguments);
	va_end(arguments);
	return text;
}

/* Reads a decimal number at `pos` (advancing it), clamped so that it never overflows; any number
 * past the text's end means "the rest of the text" to the callers. */
size_t readDecimal(std::string_view text, size_t &pos)
{
	size_t value = 0;
	for (; pos < text.size() && isdigit(static_cast<unsigned char>(text[pos])); ++pos)
		value = std::min(value * 10 + size_t(text[pos] - '0'), text.size() + 1);
	return value;
}

/* A nested mangled name ("_ZN3Foo3barE...") reduced to its last component. */
std::string lastMangledComponent(std::string_view name)
{
	size_t pos = 3;
	std::string_view last;
	while (pos < name.size() && isdigit(static_cast<unsigned char>(name[pos])))
	{
		size_t length = readDecimal(name, pos);
		last = name.substr(pos, length);  // substr clamps a length past the end
		pos += last.size();
	}
	return std::string(last);
}

std::string cleanFunctionName(std::string_view name)
{
	std::string cleaned(name);
	if (name.substr(0, 2) == "__")
	{
		// The body of a block: "__<length><enclosing method>..." or "__<function>_block_invoke".
		std::string_view rest = name.substr(2);
		size_t pos = 0;
		size_t length = readDecimal(rest, pos);
		if (length != 0)
			cleaned = rest.substr(pos, length);
		else
			cleaned = rest.substr(0, rest.rfind('_'));  // npos keeps the whole rest
		if (std::string_view(cleaned).substr(0, 3) == "_ZN")
			cleaned = lastMangledComponent(cleaned);
	}
	if (cleaned.empty() || cleaned.back() != ']')
		cleaned += "()";
	return cleaned;
}

void writeAll(int fd, const char *text, size_t length)
{
	while (length > 0)
	{
		ssize_t written = write(fd, text, length);
		if (written < 0)
		{
			if (errno == EINTR)
				continue;
			return;
		}
		text += written;
		length -= size_t(written);
	}
}

/* Runs on ZelLogHistoryQueue, the only place that touches the history and the crash text. */
void addHistoryLine(void *context)
{
	char *line = static_cast<char *>(context);
	int slot = 0;
	while (slot < ZelLogHistoryLength && ZelLogHistory[slot])
		++slot;
	if (slot == ZelLogHistoryLength)
	{
		free(ZelLogHistory[0]);
		memmove(&ZelLogHistory[0], &ZelLogHistory[1], sizeof(ZelLogHistory[0]) * (ZelLogHistoryLength - 1));
		slot = ZelLogHistoryLength - 1;
	}
	ZelLogHistory[slot] = line;

	std::string joined;
	for (char *historyLine : ZelLogHistory)
		if (historyLine && historyLine[0])
		{
			if (!joined.empty())
				joined += '\n';
			joined += historyLine;
		}
	free(reinterpret_cast<char *>(uintptr_t(ZelCrashReport.message)));
	ZelCrashReport.message = uintptr_t(strdup(joined.c_str()));
}

bool isTrueWord(const char *value)
{
	return !strcmp(value, "1") || !strcasecmp(value, "true") || !strcasecmp(value, "yes");
}

/* ZEL_DEBUG decides when set; otherwise the boolean "debug" of the user's preferences file. */
bool readDebugPreference()
{
	const char *environment = getenv("ZEL_DEBUG");
	if (environment && environment[0])
		return isTrueWord(environment);

	std::string path;
	if (const char *configHome = getenv("XDG_CONFIG_HOME"); configHome && configHome[0])
		path = configHome;
	else if (const char *home = getenv("HOME"); home && home[0])
		path = std::string(home) + "/.config";
	else
		return false;
	path += "/zel/preferences.json";
	if (access(path.c_str(), R_OK) != 0)
		return false;

	json_object *preferences = json_object_from_file(path.c_str());
	json_object *debug = nullptr;
	bool enabled = json_object_object_get_ex(preferences, "debug", &debug)
				&& json_object_is_type(debug, json_type_boolean) && json_object_get_boolean(debug);
	json_object_put(preferences);
	return enabled;
}

}  // namespace

extern "C" {

__attribute__((constructor)) static void ZelLog_init(void)
{
	ZelLogStartTime = ZelLogGetTime();
}

double ZelLogGetTime(void)
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double ZelLogGetElapsedTime(void)
{
	return ZelLogGetTime() - ZelLogStartTime;
}

bool ZelIsDebugEnabled(void)
{
	static const bool enabled = readDebugPreference();
	return enabled;
}

char *ZelLog_cleanFunctionName(const char *function)
{
	return strdup(cleanFunctionName(function ? function : "").c_str());
}

void ZelLog(const char *file, unsigned int line, const char *function, const char *format, ...)
{
	static std::once_flag historyMade;
	std::call_once(historyMade, [] { ZelLogHistoryQueue = ZelQueue_createSerial("ZelLogHistory"); });

	va_list arguments;
	va_start(arguments, format);
	char *message = formatHeapTextV(format, arguments);
	va_end(arguments);

	std::string cleanedFunction = cleanFunctionName(function ? function : "");
	const char *fileName = file ? file : "";
	if (const char *slash = strrchr(fileName, '/'))
		fileName = slash + 1;
	double elapsed = ZelLogGetElapsedTime();
	int pid = getpid();

	char *stderrLine = formatHeapText("\x1b[38;5;%dm# pid=%d  t=%8.4fs %27s:%-4u  %41s \t%s\x1b[0m\n", pid % 212 + 19,
									  pid, elapsed, fileName, line, cleanedFunction.c_str(), message);
	writeAll(STDERR_FILENO, stderrLine, strlen(stderrLine));
	free(stderrLine);

	syslog(LOG_USER | LOG_WARNING, "%s:%u  %s  %s", fileName, line, cleanedFunction.c_str(), message);

	char *historyLine =
		formatHeapText("t=%8.4fs  %s:%u  %s  %s", elapsed, fileName, line, cleanedFunction.c_str(), message);
	free(message);
	ZelQueue_sync(ZelLogHistoryQueue, historyLine, addHistoryLine);
}

void ZelLog_backtrace(void)
{
	void *frames[101];
	int count = backtrace(frames, 101);
	char **symbols = backtrace_symbols(frames, count);
	if (!symbols)
		return;
	for (int i = 1; i < count; ++i)  // frame 0 is this function
		fprintf(stderr, "%s\n", symbols[i]);
	free(symbols);
}

}
