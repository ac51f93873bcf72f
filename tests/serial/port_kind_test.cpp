// A PORT that is there but can be no serial port, found before the window opens.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "serial/ports/port_kind.h"
#include "temp_dir.h"

namespace {

// The maker is a plain function pointer, so the lambdas in the table cannot capture anything and
// are handed the directory instead.
struct KindCase {
    const char* name;
    // Makes the PORT in dir; returns its path.
    std::string (*make)(const std::string& dir);
    const char* why;  // empty: may be a serial port
};

class PortKind : public testing::TestWithParam<KindCase> {
protected:
    test_support::TempDir dir;
};

TEST_P(PortKind, IsRefusedOnlyWhenItCanBeNoSerialPort) {
    EXPECT_EQ(serial::whyNoSerialPort(GetParam().make(dir.path())), GetParam().why);
}

// symlink stores the target as text and does not look it up, which lets the cases below make a
// dangling link and one that points to itself.
std::string linked(const std::string& dir, const std::string& target) {
    const std::string link = dir + "/link";
    EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0);
    return link;
}

// A pty's far end: a terminal that sysfs does not list.
std::string ptyPath(const std::string&) {
    // Kept open for the whole run, because the far end is usable only while its master exists.
    // Later calls reuse the same pty.
    static int master = -1;
    if (master < 0) master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    return ptsname(master);
}

// An empty reason covers more than real terminals: a name that does not exist yet is let through
// as well, since the device may still appear. The last argument turns each case's name into the
// test's name.
INSTANTIATE_TEST_SUITE_P(Serial, PortKind, testing::Values(
    KindCase{"RegularFile", [](const std::string& d) {
                 std::ofstream(d + "/file") << "x";
                 return d + "/file";
             }, "it is a regular file"},
    KindCase{"Directory", [](const std::string& d) { return d; }, "it is a directory"},
    KindCase{"Fifo", [](const std::string& d) {
                 EXPECT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
                 return d + "/fifo";
             }, "it is a FIFO"},
    KindCase{"Socket", [](const std::string& d) {
                 const std::string path = d + "/socket";
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 // Copies at most one byte less than the field holds; the address was zeroed, so
                 // the path always ends in NUL.
                 std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                 const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                 EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                 // Closing the descriptor does not remove the bound path, so the socket file is
                 // still there for the check.
                 close(fd);
                 return path;
             }, "it is a socket"},
    KindCase{"NullDevice", [](const std::string&) { return std::string("/dev/null"); }, "it is not a terminal"},
    KindCase{"LinkToNullDevice", [](const std::string& d) { return linked(d, "/dev/null"); }, "it is not a terminal"},
    KindCase{"LinkLoop", [](const std::string& d) { return linked(d, d + "/link"); },
             "its symbolic links form a loop"},
    KindCase{"PathThroughAFile", [](const std::string& d) {
                 // The file exists but is no directory, so a lookup below it fails in another way
                 // than for a missing name, and waiting would not help.
                 std::ofstream(d + "/file") << "x";
                 return d + "/file/ttyUSB0";
             }, "a part of its path is not a directory"},
    KindCase{"Pty", ptyPath, ""},
    KindCase{"LinkToAPty", [](const std::string& d) { return linked(d, ptyPath(d)); }, ""},
    KindCase{"NotThereYet", [](const std::string& d) { return d + "/ttyUSB0"; }, ""},
    KindCase{"DanglingLinkUdevWillFill", [](const std::string& d) { return linked(d, d + "/ttyUSB0"); }, ""},
    KindCase{"ComAlias", [](const std::string&) { return std::string("COM3"); }, ""},
    KindCase{"Nothing", [](const std::string&) { return std::string(); }, ""}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// A character device that sysfs shows as a tty is taken at its word, never opened: a
// board on it would be reset by the open.
TEST(PortKindBySysfs, ATtyIsNotOpenedAndAnotherDeviceIsRefused) {
    // Stands in for the root of sysfs, which whyNoSerialPort takes as its second argument; the
    // test can then say what kind of device /dev/null is.
    test_support::TempDir sys;
    ASSERT_EQ(mkdir((sys.path() + "/dev").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((sys.path() + "/dev/char").c_str(), 0700), 0);
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    // Entries under dev/char are named major:minor, on Linux 1:3 for /dev/null. The numbers are
    // read from the device itself so that the name fits.
    const std::string entry = sys.path() + "/dev/char/" + std::to_string(major(null.st_rdev)) + ":" +
                              std::to_string(minor(null.st_rdev));
    // The link's target is not created under this root, so only the text of the link can tell that
    // the device is a tty.
    ASSERT_EQ(symlink("../../devices/pnp0/00:04/tty/ttyS0", entry.c_str()), 0);
    // /dev/null is no terminal, so opening it and asking would give a refusal; the empty answer
    // shows that sysfs decided.
    EXPECT_EQ(serial::whyNoSerialPort("/dev/null", sys.path()), "") << "sysfs says tty: no open asks otherwise";
    // symlink fails on a name that exists, so the first entry has to go before the same device can
    // be listed as something else.
    ASSERT_EQ(unlink(entry.c_str()), 0);
    ASSERT_EQ(symlink("../../devices/virtual/mem/null", entry.c_str()), 0);
    EXPECT_EQ(serial::whyNoSerialPort("/dev/null", sys.path()), "it is not a terminal");
}

}  // namespace
