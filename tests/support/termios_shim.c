/* A serial driver's framing for ptys, which force 8 data bits and clear PARENB on every
 * set: preloaded (LD_PRELOAD), this keeps the CSIZE and PARENB bits that TCSETS2 asks for
 * per descriptor and puts them into what TCGETS2 reads back, as a driver that takes them
 * would. Everything else goes to the system, so the pty keeps the rest (stop bits, flow
 * control) as the kernel holds it. Every TCSETS2 is appended as one line to the file that
 * TERMIOS_SHIM_LOG names:
 *
 *   <fd> <device> cflag=<octal> iflag=<octal>
 *
 * with the flags asked for. Built without sanitizers, as the modem-line shim. */
#define _GNU_SOURCE
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define KEPT_DESCRIPTORS 4096
#define KEPT_FLAGS (CSIZE | PARENB)
#define UNKNOWN (-1)

int ioctl(int fd, unsigned long request, ...);

typedef int (*IoctlFunction)(int, unsigned long, ...);

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static long kept[KEPT_DESCRIPTORS];
static int keptReady;

static IoctlFunction systemIoctl(void) {
    static IoctlFunction function;
    if (function == NULL) function = (IoctlFunction)dlsym(RTLD_NEXT, "ioctl");
    return function;
}

static void prepareKept(void) {
    if (keptReady) return;
    for (int i = 0; i < KEPT_DESCRIPTORS; ++i) kept[i] = UNKNOWN;
    keptReady = 1;
}

static void logSet(int fd, const struct termios2* line) {
    const char* path = getenv("TERMIOS_SHIM_LOG");
    if (path == NULL || path[0] == '\0') return;
    char link[64];
    char device[512];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, device, sizeof device - 1);
    device[length > 0 ? length : 0] = '\0';
    char text[700];
    const int size = snprintf(text, sizeof text, "%d %s cflag=%o iflag=%o\n", fd, length > 0 ? device : "?",
                              (unsigned)line->c_cflag, (unsigned)line->c_iflag);
    const int logFd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (logFd < 0) return;
    if (write(logFd, text, (size_t)size) < 0) {
        /* A test that finds the line missing fails on it. */
    }
    close(logFd);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if ((request != TCSETS2 && request != TCGETS2) || fd < 0 || fd >= KEPT_DESCRIPTORS || argument == NULL) {
        return systemIoctl()(fd, request, argument);
    }
    struct termios2* line = argument;
    pthread_mutex_lock(&lock);
    prepareKept();
    int result;
    if (request == TCSETS2) {
        result = systemIoctl()(fd, request, argument);
        if (result == 0) {
            kept[fd] = (long)(line->c_cflag & KEPT_FLAGS);
            logSet(fd, line);
        }
    } else {
        result = systemIoctl()(fd, request, argument);
        if (result == 0 && kept[fd] != UNKNOWN) line->c_cflag = (line->c_cflag & ~KEPT_FLAGS) | (tcflag_t)kept[fd];
    }
    pthread_mutex_unlock(&lock);
    return result;
}
