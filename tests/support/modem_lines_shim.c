/* Modem lines for ptys, which have none (TIOCM* fail there with ENOTTY): preloaded
 * (LD_PRELOAD), this keeps DTR and RTS per descriptor of a terminal as a serial driver
 * would, both on after each open, and answers TIOCMGET, TIOCMSET, TIOCMBIS and
 * TIOCMBIC from them. Every set call, and the close of a descriptor it kept, is
 * appended as one line to the file that MODEM_SHIM_LOG names:
 *
 *   <CLOCK_MONOTONIC seconds>.<nanoseconds> <fd> <device> <call> DTR=<0|1> RTS=<0|1>
 *
 * with the states after the call (for "close", before it). Other requests and other
 * descriptors go to the system. Built without sanitizers: it is preloaded into plain
 * programs too. A sanitized program under it needs ASAN_OPTIONS=verify_asan_link_order=0,
 * since the shim comes before the sanitizer's runtime. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#define KEPT_DESCRIPTORS 4096
#define KEPT_LINES (TIOCM_DTR | TIOCM_RTS)
#define UNKNOWN (-1)

typedef int (*IoctlFunction)(int, unsigned long, ...);
typedef int (*CloseFunction)(int);

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
/* UNKNOWN until a TIOCM call on a terminal; the lines at open otherwise. */
static int lines[KEPT_DESCRIPTORS];
static int linesReady;

static IoctlFunction systemIoctl(void) {
    static IoctlFunction function;
    if (function == NULL) function = (IoctlFunction)dlsym(RTLD_NEXT, "ioctl");
    return function;
}

static CloseFunction systemClose(void) {
    static CloseFunction function;
    if (function == NULL) function = (CloseFunction)dlsym(RTLD_NEXT, "close");
    return function;
}

static void prepareLines(void) {
    if (linesReady) return;
    for (int i = 0; i < KEPT_DESCRIPTORS; ++i) lines[i] = UNKNOWN;
    linesReady = 1;
}

/* One line with one write, so that lines of several processes do not mix. */
static void logLines(int fd, const char* call, int state) {
    const char* path = getenv("MODEM_SHIM_LOG");
    if (path == NULL || path[0] == '\0') return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char link[64];
    char device[512];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, device, sizeof device - 1);
    device[length > 0 ? length : 0] = '\0';
    char line[700];
    const int size = snprintf(line, sizeof line, "%lld.%09ld %d %s %s DTR=%d RTS=%d\n", (long long)now.tv_sec,
                              now.tv_nsec, fd, length > 0 ? device : "?", call, (state & TIOCM_DTR) != 0,
                              (state & TIOCM_RTS) != 0);
    const int logFd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (logFd < 0) return;
    if (write(logFd, line, (size_t)size) < 0) {
        /* Nothing to do: a test that finds the line missing fails on it. */
    }
    systemClose()(logFd);
}

static int isModemRequest(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (!isModemRequest(request) || fd < 0 || fd >= KEPT_DESCRIPTORS || !isatty(fd)) {
        return systemIoctl()(fd, request, argument);
    }
    int* bits = argument;
    if (bits == NULL) {
        errno = EFAULT;
        return -1;
    }
    pthread_mutex_lock(&lock);
    prepareLines();
    if (lines[fd] == UNKNOWN) lines[fd] = KEPT_LINES;
    const char* call = NULL;
    if (request == TIOCMGET) {
        *bits = lines[fd];
    } else if (request == TIOCMSET) {
        lines[fd] = *bits & KEPT_LINES;
        call = "TIOCMSET";
    } else if (request == TIOCMBIS) {
        lines[fd] |= *bits & KEPT_LINES;
        call = "TIOCMBIS";
    } else {
        lines[fd] &= ~(*bits & KEPT_LINES);
        call = "TIOCMBIC";
    }
    if (call != NULL) logLines(fd, call, lines[fd]);
    pthread_mutex_unlock(&lock);
    return 0;
}

/* A descriptor's lines end with it: the next open of that number starts with both on. */
int close(int fd) {
    if (fd >= 0 && fd < KEPT_DESCRIPTORS) {
        pthread_mutex_lock(&lock);
        prepareLines();
        if (lines[fd] != UNKNOWN) {
            logLines(fd, "close", lines[fd]);
            lines[fd] = UNKNOWN;
        }
        pthread_mutex_unlock(&lock);
    }
    return systemClose()(fd);
}
