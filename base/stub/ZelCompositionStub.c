/* The composition stub library: the composition's entry points, and four published-port queries the
 * composition lacks, as functions that ignore their arguments and do nothing. No data, no
 * initialisers, nothing but the C library. */
#include <stdbool.h>
#include <stddef.h>

void zelSetup(void) {}
void zelCleanup(void) {}
void zelInstanceInit(void) {}
void zelInstanceFini(void) {}
void zelInstanceTriggerStart(void) {}
void zelInstanceTriggerStop(void) {}
char *zelGetPortValue(const char *portIdentifier, int serialization) { return NULL; }
void zelSetInputPortValue(const char *portIdentifier, const char *valueAsJsonText) {}
void fireTriggerPortEvent(const char *portIdentifier) {}

int getPublishedInputPortCount(void) { return 0; }
int getPublishedOutputPortCount(void) { return 0; }
char **getPublishedInputPortNames(void) { return NULL; }
char **getPublishedOutputPortNames(void) { return NULL; }
char **getPublishedInputPortTypes(void) { return NULL; }
char **getPublishedOutputPortTypes(void) { return NULL; }
char **getPublishedInputPortDetails(void) { return NULL; }
char **getPublishedOutputPortDetails(void) { return NULL; }

unsigned int getPublishedInputPortConnectedIdentifierCount(const char *portName) { return 0; }
unsigned int getPublishedOutputPortConnectedIdentifierCount(const char *portName) { return 0; }
char **getPublishedInputPortConnectedIdentifiers(const char *portName) { return NULL; }
char **getPublishedOutputPortConnectedIdentifiers(const char *portName) { return NULL; }

void firePublishedInputPortEvent(const char *portName) {}
void setPublishedInputPortValue(const char *portName, const char *valueAsJsonText) {}
char *getPublishedInputPortValue(const char *portName, bool isInterprocess) { return NULL; }
char *getPublishedOutputPortValue(const char *portName, bool isInterprocess) { return NULL; }
