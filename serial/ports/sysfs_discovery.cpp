/*
 * Lists the tty class directory, drops entries without hardware behind them, sorts the names and
 * describes each port from sysfs text alone. A description comes from climbing the device's real
 * path until a USB ancestor turns up, with a generic text when none does. Failures travel as errno
 * values: one for the whole listing, and one in each port whose description failed. The entry text
 * shown to users is built separately, from a description, a path and an alias.
 */
#include "serial/ports/sysfs_discovery.h"

#include "serial/ports/port_directory.h"
#include "text/utf8_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace serial {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool pathExists(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself, so a device link counts as present even when its target
    // cannot be reached.
    return lstat(path.c_str(), &info) == 0;
}

// Reads a sysfs attribute, trimmed. A missing attribute gives empty text; any other
// failure gives false with errno in errorCode.
bool readAttribute(const std::string& path, std::string& value, int& errorCode) {
    value.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Many attributes are optional, so a missing one is success with empty text and the caller
        // moves on to its next choice.
        if (errno == ENOENT) return true;
        errorCode = errno;
        return false;
    }
    std::string content;
    char chunk[512];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) content.append(chunk, static_cast<size_t>(got));
    // Taken before close, which may change errno; it has meaning only when the last read returned
    // a negative count.
    const int readError = errno;
    ::close(fd);
    if (got < 0) {
        errorCode = readError;
        return false;
    }
    value = trimmed(content);
    return true;
}

std::string subsystemOf(const std::string& dir) {
    char target[PATH_MAX];
    const ssize_t length = readlink((dir + "/subsystem").c_str(), target, sizeof target - 1);
    if (length <= 0) return std::string();
    const std::string link(target, static_cast<size_t>(length));
    // The link's last component is the subsystem's name: "../../bus/usb" gives "usb". Without a
    // slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole text.
    return link.substr(link.rfind('/') + 1);
}

std::string realPath(const std::string& path, int& errorCode) {
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        errorCode = errno;
        return std::string();
    }
    return resolved.get();
}

std::string parentOf(const std::string& dir) {
    const size_t slash = dir.rfind('/');
    // "/a" gives "/", and "/" gives itself, so a climb by repeated calls ends at the root and has
    // to stop there.
    return slash == 0 || slash == std::string::npos ? std::string("/") : dir.substr(0, slash);
}

// The USB device's strings: the interface's own string first, then the product
// string of the device that the interface belongs to, never those of hubs above it.
bool describeUsbPort(const std::string& interfaceDir, DiscoveredPort& port) {
    std::string interfaceText;
    std::string productText;
    if (!readAttribute(interfaceDir + "/interface", interfaceText, port.errorCode)) return false;
    const std::string usbDevice = parentOf(interfaceDir);
    // The product string is read only if the parent is itself in the usb subsystem; otherwise it
    // stays empty and the generic text can apply.
    if (subsystemOf(usbDevice) == "usb" && !readAttribute(usbDevice + "/product", productText, port.errorCode)) {
        return false;
    }
    // Both strings are cleaned before the choice, so one that is empty after cleaning gives way to
    // the next.
    interfaceText = safeDescription(interfaceText);
    productText = safeDescription(productText);
    if (!interfaceText.empty()) {
        port.description = interfaceText;
    } else if (!productText.empty()) {
        port.description = productText;
    } else {
        port.description = "USB Serial Device";
    }
    return true;
}

bool describePort(const std::string& sysRoot, DiscoveredPort& port) {
    int errorCode = 0;
    const std::string device = realPath(sysRoot + "/class/tty/" + port.name + "/device", errorCode);
    // A resolved path is never empty, so empty text here means that realpath failed.
    if (device.empty()) {
        port.errorCode = errorCode;
        return false;
    }
    // The nearest USB ancestor is the interface: the device itself for CDC ACM, its
    // parent for a USB serial converter.
    const std::string top = realPath(sysRoot, errorCode);
    // Both ends of the climb are real paths, so plain text comparison finds the top. For a
    // converter the first directory may be in "usb-serial", which is not an exact match, and the
    // climb goes on to the interface above it.
    for (std::string dir = device; dir != top && dir != "/"; dir = parentOf(dir)) {
        if (subsystemOf(dir) == "usb") return describeUsbPort(dir, port);
    }
    port.description = port.name.compare(0, 4, "ttyS") == 0 ? "Communications Port" : "Serial Port";
    return true;
}

// A UART slot that no UART fills reports type 0.
bool isEmptyUartSlot(const std::string& ttyDir) {
    std::string type;
    int ignored = 0;
    // An entry with no type attribute, or one that cannot be read, is not taken for an empty slot
    // and stays in the list.
    return readAttribute(ttyDir + "/type", type, ignored) && type == "0";
}

}  // namespace

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t digitRunEnd(const std::string& text, size_t start) {
    while (start < text.size() && isDigit(text[start])) ++start;
    return start;
}

// The run's value as text without leading zeros, so that equal values compare equal.
std::string runValue(const std::string& text, size_t start, size_t end) {
    while (start + 1 < end && text[start] == '0') ++start;
    return text.substr(start, end - start);
}

}  // namespace

bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const size_t endA = digitRunEnd(a, i);
            const size_t endB = digitRunEnd(b, j);
            const std::string valueA = runValue(a, i, endA);
            const std::string valueB = runValue(b, j, endB);
            // Without leading zeros the longer run is the larger number, so 9 sorts before 10, and
            // runs of one length compare as text. Nothing is converted to an integer, so a run of
            // any length works.
            if (valueA.size() != valueB.size()) return valueA.size() < valueB.size();
            if (valueA != valueB) return valueA < valueB;
            i = endA;
            j = endB;
            continue;
        }
        // The casts make bytes above 127 sort after ASCII whether or not char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // At least one text is used up here, so the one with nothing left sorts first: "ttyS" before
    // "ttyS1".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // equal by value, as "ttyS01" and "ttyS1": any fixed order
}

std::string friendlyPortName(const std::string& description, const std::string& devicePath,
                             const std::string& alias) {
    // The node leads: a closed port box shows only the start of the entry.
    const std::string head = devicePath + " - " + description;
    const std::string group = " (" + alias + ")";
    // A group that fills the limit by itself is cut plainly; the subtraction below would wrap
    // around for a longer one.
    if (group.size() >= kFriendlyNameMaxBytes) return (head + group).substr(0, kFriendlyNameMaxBytes);
    // Only the head is shortened: " (COM3)" takes 7 of the 259 bytes and leaves 252 for path and
    // description.
    return utf8Prefix(head, kFriendlyNameMaxBytes - group.size()) + group;
}

bool discoverSerialPorts(const std::string& sysRoot, const std::string& devRoot,
                         std::vector<DiscoveredPort>& ports, int& errorCode) {
    ports.clear();
    const std::string classDir = sysRoot + "/class/tty";
    std::unique_ptr<DIR, DirCloser> dir(opendir(classDir.c_str()));
    if (!dir) {
        errorCode = errno;
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string ttyDir = classDir + "/" + name;
        if (!pathExists(ttyDir + "/device") || isEmptyUartSlot(ttyDir)) continue;
        names.push_back(name);
    }
    // readdir promises no order, so sorting is what keeps the listing the same from one call to
    // the next.
    std::sort(names.begin(), names.end(), naturalLess);
    for (const auto& name : names) {
        DiscoveredPort port;
        port.name = name;
        port.devicePath = devRoot + "/" + name;
        // A port that could not be described is still listed, with described false and its error
        // code set.
        port.described = describePort(sysRoot, port);
        ports.push_back(port);
    }
    return true;
}

}  // namespace serial
