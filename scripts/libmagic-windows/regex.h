/* POSIX regular expressions for libmagic on Windows, which has none: the
   declarations that file's sources expect from <regex.h>, with TRE's types.
   gnurx.c implements them over TRE. */
#ifndef ORVIK_GNURX_REGEX_H
#define ORVIK_GNURX_REGEX_H

#include <tre/tre.h>

#ifdef __cplusplus
extern "C" {
#endif

int regcomp(regex_t *preg, const char *pattern, int cflags);
int regexec(const regex_t *preg, const char *string, size_t nmatch, regmatch_t pmatch[], int eflags);
size_t regerror(int errcode, const regex_t *preg, char *errbuf, size_t errbuf_size);
void regfree(regex_t *preg);

#ifdef __cplusplus
}
#endif

#endif
