// The advice for a user who may not open a device: the node's own group, by name.
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "serial/link/open_failure_text.h"
#include "serial/ports/device_group.h"
#include "temp_dir.h"

namespace {

TEST(DeviceGroup, TheAdviceNamesTheGroupThatOwnsTheNode) {
    test_support::TempDir dir;
    const std::string node = dir.path() + "/ttyUSB0";
    // The temporary stream closes at the end of this statement, so the empty file exists before
    // its group is changed.
    std::ofstream(node) << "";
    // dialout where the machine has it, else the test's own group.
    const group* dialout = getgrnam("dialout");
    // The id is copied out at once because getgrgid below may overwrite the record that getgrnam
    // returned.
    const gid_t gid = dialout != nullptr ? dialout->gr_gid : getgid();
    // A user id of -1 leaves the owner as it is. Without privileges a user can give a file only to
    // a group they belong to, so the test is skipped where that fails.
    if (chown(node.c_str(), static_cast<uid_t>(-1), gid) != 0) GTEST_SKIP() << "cannot give the node a group";
    const std::string name = getgrgid(gid)->gr_name;
    EXPECT_EQ(deviceGroupOf(node), name);
    serial::OpenFailure refused;
    refused.refusal = serial::OpenRefusal::NoPermission;
    refused.devicePath = node;
    refused.permittedGroup = deviceGroupOf(node);
    EXPECT_EQ(serial::openFailureAdvice(refused), "userSerial::" + node + " may be opened by members of the group " +
                                                      name + ": add your user to it (sudo adduser $USER " + name +
                                                      "), then log out and in again");
}

// No node means an empty group name, and with that the advice is empty too, even for a refusal for
// lack of permission.
TEST(DeviceGroup, ANodeThatIsNotThereGetsNoAdvice) {
    EXPECT_EQ(deviceGroupOf("/nonexistent/ttyUSB0"), "");
    serial::OpenFailure refused;
    refused.refusal = serial::OpenRefusal::NoPermission;
    refused.devicePath = "/nonexistent/ttyUSB0";
    EXPECT_EQ(serial::openFailureAdvice(refused), "");
}

}  // namespace
