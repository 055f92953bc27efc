/* The text console window for node classes: it shows the lines the composition appends, following
 * the end while the user has not scrolled away from it, and reports what the user types at the end
 * of the text as typed characters, completed words and completed lines. The handle is the window
 * itself, counted by the heap. make, enableTriggers, disableTriggers, close and destroy wait for
 * the main thread: call them (and the last release) from another thread while the main thread runs
 * its loop. */
#ifndef ZEL_LIBRARY_SHELL_WINDOW_TEXT_H
#define ZEL_LIBRARY_SHELL_WINDOW_TEXT_H

#include "type/text.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void *ZelWindowText;
typedef void (*ZelWindowText_Trigger)(ZelText text);

/* Makes the application when needed and a window, in front and key; registered with the heap
 * (ZelWindowText_destroy its destructor), for the caller to retain. NULL when no window can be
 * shown (no X display). */
ZelWindowText ZelWindowText_make(void);
/* The triggers fire on the main thread, from inside the handling of the user's edit; all three
 * must be functions. */
void ZelWindowText_enableTriggers(ZelWindowText window, ZelWindowText_Trigger typedLine, ZelWindowText_Trigger typedWord,
								  ZelWindowText_Trigger typedCharacter);
void ZelWindowText_disableTriggers(ZelWindowText window);
/* Any thread, without waiting: appends the text (UTF-8) and a line break; lines appear in the
 * order of the calls. A NULL text does nothing. */
void ZelWindowText_appendLine(ZelWindowText window, const char *text);
/* Takes the window off the screen and puts back the menu; the object lives until its last release. */
void ZelWindowText_close(ZelWindowText window);
void ZelWindowText_destroy(ZelWindowText window);

#ifdef __cplusplus
}
#endif

#endif
