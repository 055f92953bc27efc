/* Convert Integer to Real Number. */
#ifndef ZEL_NODE_TYPE_INTEGER_REAL_H
#define ZEL_NODE_TYPE_INTEGER_REAL_H

#include "type/integer.h"
#include "type/real.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The nearest double (exact up to 2^53). */
void zel_type_integer_real__nodeEvent(ZelInteger integer, ZelReal *real);

extern char *zel_type_integer_real__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
