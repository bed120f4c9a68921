/* libgnurx as file's configure looks for it on MinGW: the four POSIX regex
   functions, each handed to TRE. TRE's own names carry a tre_ prefix, so
   these are the only definitions of the POSIX names in the program. */
#include "regex.h"

int regcomp(regex_t *preg, const char *pattern, int cflags) { return tre_regcomp(preg, pattern, cflags); }

int regexec(const regex_t *preg, const char *string, size_t nmatch, regmatch_t pmatch[], int eflags) {
  return tre_regexec(preg, string, nmatch, pmatch, eflags);
}

size_t regerror(int errcode, const regex_t *preg, char *errbuf, size_t errbuf_size) {
  return tre_regerror(errcode, preg, errbuf, errbuf_size);
}

void regfree(regex_t *preg) { tre_regfree(preg); }
