/* The checks the C test programs make: each failure is printed with its file
 * and line and counted in `failures`, which the program defines and returns
 * from. */
#ifndef TESSEL_C_TEST_CHECK_H
#define TESSEL_C_TEST_CHECK_H

#include <stdio.h>

#include <tessel/tessel.h>

extern int failures;

#define CHECK(cond)                                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

#define CHECK_RC(host, call, expected)                                         \
    do {                                                                       \
        int rc_ = (call);                                                      \
        if (rc_ != (expected)) {                                               \
            fprintf(stderr, "%s:%d: %s gave %s (%s), not %s\n", __FILE__, __LINE__, #call, \
                    tessel_errname(rc_), tessel_errmsg(host), #expected);      \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

#endif
