/* Reference counting for every heap object the system hands around by pointer.
 * Whoever creates an object registers it (count 0) with its destructor; holders retain and
 * release it; the destructor runs when the count returns to 0, never for a singleton. */
#ifndef ZEL_HEAP_H
#define ZEL_HEAP_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*ZelDeallocateFunction)(void *pointer);

int ZelRegisterF(const void *pointer, ZelDeallocateFunction destructor, const char *file, unsigned int line,
				 const char *function, const char *pointerName);
int ZelRegisterSingletonF(const void *pointer, const char *file, unsigned int line, const char *function,
						  const char *pointerName);
/* Both accept NULL and ignore it. The result is the count after the call, or -1 for a pointer that
 * is not registered (which is otherwise ignored). */
int ZelRetain(const void *pointer);
int ZelRelease(const void *pointer);
/* Writes the number of live objects per registration site to standard error. */
void ZelHeap_report(void);

#ifdef __cplusplus
}
#endif

#define ZelRegister(pointer, destructor) ZelRegisterF(pointer, destructor, __FILE__, __LINE__, __func__, #pointer)
#define ZelRegisterSingleton(pointer) ZelRegisterSingletonF(pointer, __FILE__, __LINE__, __func__, #pointer)

#endif
