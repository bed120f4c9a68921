/* Included first in every source of file's library on MinGW, whose C
   library has no pipe(): the Microsoft runtime's _pipe does the same, in
   binary mode as POSIX pipes are, with the runtime's usual buffer size. */
#ifndef ORVIK_PIPE_H
#define ORVIK_PIPE_H

#include <fcntl.h>
#include <io.h>

static inline int pipe(int fds[2]) { return _pipe(fds, 4096, _O_BINARY); }

#endif
