/* The one logging helper of the process: each line goes to standard error, the system log and the
 * 20-line history held by the crash-report annotation. */
#ifndef ZEL_RUNTIME_LOG_H
#define ZEL_RUNTIME_LOG_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZelLogHistoryLength 20

extern double ZelLogStartTime;
extern char *ZelLogHistory[ZelLogHistoryLength];

typedef struct
{
	uint64_t version;
	uint64_t message;
	uint64_t signature_string;
	uint64_t backtrace;
	uint64_t message2;
	uint64_t thread;
	uint64_t dialog_mode;
} ZelCrashReportRecord;
extern ZelCrashReportRecord ZelCrashReport;
/* The serial queue (labelled "ZelLogHistory") that alone changes the history and the crash text;
 * made, with the history, by the first ZelLog call. */
extern struct ZelQueue_s *ZelLogHistoryQueue;

void ZelLog(const char *file, unsigned int line, const char *function, const char *format, ...)
	__attribute__((format(printf, 4, 5)));
double ZelLogGetTime(void);
double ZelLogGetElapsedTime(void);
bool ZelIsDebugEnabled(void);
void ZelLog_backtrace(void);
/* The name ZelLog shows for a compiler-given function name: block bodies reduced to their
 * enclosing function or method, "()" appended unless it ends with "]". The caller frees it. */
char *ZelLog_cleanFunctionName(const char *function);

#ifdef __cplusplus
}
#endif

#define ZEL_LOG(...) ZelLog(__FILE__, __LINE__, __func__, __VA_ARGS__)

#endif
