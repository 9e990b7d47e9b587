/* The workbook library writes its warnings and errors to standard error
 * unless it is built for a host that takes them through REprintf (its
 * USE_R_LANG build). It is built that way here, with a REprintf that
 * drops them: the library must not write to the console of a program, a
 * Python process or the page, and every failure it meets also comes back
 * to its caller as a return code, which the workbook export reports. */
#ifndef FLOODEVAL_QUIET_HOST_H
#define FLOODEVAL_QUIET_HOST_H

static inline int REprintf(const char *format, ...) {
  (void)format;
  return 0;
}

#endif
