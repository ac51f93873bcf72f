// Port discovery on small sysfs trees built in a temporary directory, and on the
// machine's own sysfs, which it reads without opening any port.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "console_capture.h"
#include "serial/ports/port_list.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/transports/serial_platform_linux.h"
#include "serial/ports/sysfs_discovery.h"
#include "serial/link/use_serial.h"
#include "socat_pair.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ConsoleCapture;
using Names = std::vector<std::string>;
using Attributes = std::map<std::string, std::string>;

// A sysfs tree laid out as the kernel lays it out: devices under devices/, each with a
// subsystem link into bus/, and class/tty entries linking to tty directories.
class SysfsTree {
public:
    explicit SysfsTree(const std::string& root) : root_(root) { fs::create_directories(root_ + "/class/tty"); }

    const std::string& root() const { return root_; }

    // Makes one device directory and any parents it lacks; just the last directory of path gets
    // the subsystem link and the attributes. With a subsystem, call it once per path, since
    // create_symlink throws if the link already exists.
    void device(const std::string& path, const std::string& subsystem, const Attributes& attributes = {}) {
        const std::string dir = root_ + "/devices/" + path;
        fs::create_directories(dir);
        if (!subsystem.empty()) {
            fs::create_directories(root_ + "/bus/" + subsystem);
            // The link is relative, and its target under bus/ is created first: for
            // devices/pnp0/00:04 with subsystem pnp it reads ../../../bus/pnp.
            fs::create_symlink(fs::relative(root_ + "/bus/" + subsystem, dir), dir + "/subsystem");
        }
        write(dir, attributes);
    }

    // A tty below device (its device link points there), or a virtual one when device is empty.
    void tty(const std::string& name, const std::string& device, const Attributes& attributes = {}) {
        const std::string parent = device.empty() ? root_ + "/devices/virtual" : root_ + "/devices/" + device;
        const std::string dir = parent + "/tty/" + name;
        fs::create_directories(dir);
        // The tty sits two levels below its parent, so the link reads ../.. and leads back to the
        // device. A virtual tty gets no link, which is what sets tty0 and console apart from
        // ports.
        if (!device.empty()) fs::create_symlink(fs::relative(parent, dir), dir + "/device");
        write(dir, attributes);
        plug(name, dir);
    }

    // Takes away the class/tty entry alone; the directories under devices/ stay. The link's target
    // is saved before the link goes, so that replug() can restore the same entry. replug()
    // therefore needs an earlier unplug() of that name.
    void unplug(const std::string& name) {
        const std::string link = root_ + "/class/tty/" + name;
        plugged_[name] = fs::read_symlink(link).string();
        fs::remove(link);
    }
    void replug(const std::string& name) {
        fs::create_symlink(plugged_[name], root_ + "/class/tty/" + name);
    }

private:
    void plug(const std::string& name, const std::string& dir) {
        fs::create_symlink(fs::relative(dir, root_ + "/class/tty"), root_ + "/class/tty/" + name);
    }
    static void write(const std::string& dir, const Attributes& attributes) {
        for (const auto& [file, value] : attributes) std::ofstream(dir + "/" + file) << value;
    }

    std::string root_;
    std::map<std::string, std::string> plugged_;
};

// Every kind of device a machine shows, each under a name that sorts naturally.
void buildMixedMachine(SysfsTree& tree) {
    const std::string hub = "pci0000:00/0000:00:14.0/usb1";
    tree.device(hub, "usb", {{"product", "xHCI Host Controller\n"}});
    tree.device(hub + "/1-1", "usb", {{"product", "FT232R USB UART\n"}});
    // An interface string wins over the product of the device above it, and its outer blanks and
    // line end are dropped: this port is listed as FTDI Console, not FT232R USB UART.
    tree.device(hub + "/1-1/1-1:1.0", "usb", {{"interface", "  FTDI Console \n"}});
    tree.device(hub + "/1-1/1-1:1.0/ttyUSB0", "usb-serial");
    tree.tty("ttyUSB0", hub + "/1-1/1-1:1.0/ttyUSB0");
    tree.device(hub + "/1-2", "usb", {{"product", "USB2.0-Serial\n"}});
    tree.device(hub + "/1-2/1-2:1.0", "usb");
    tree.device(hub + "/1-2/1-2:1.0/ttyUSB2", "usb-serial");
    tree.tty("ttyUSB2", hub + "/1-2/1-2:1.0/ttyUSB2");
    // This device has neither a product nor an interface string, so its port falls back to USB
    // Serial Device. The product of the hub above must not be taken instead.
    tree.device(hub + "/1-4", "usb");
    tree.device(hub + "/1-4/1-4:1.0", "usb");
    tree.device(hub + "/1-4/1-4:1.0/ttyUSB10", "usb-serial");
    tree.tty("ttyUSB10", hub + "/1-4/1-4:1.0/ttyUSB10");
    tree.device(hub + "/1-3", "usb", {{"product", "Arduino Uno\n"}});
    tree.device(hub + "/1-3/1-3:1.0", "usb");
    tree.tty("ttyACM0", hub + "/1-3/1-3:1.0");
    // The older layout: the tty hangs off the pnp or platform device itself.
    tree.device("pnp0/00:04", "pnp");
    tree.tty("ttyS0", "pnp0/00:04", {{"type", "4\n"}});
    tree.device("platform/serial8250", "platform");
    tree.tty("ttyS1", "platform/serial8250", {{"type", "0\n"}});
    // The newer layout: a serial-base port device between the controller and the tty.
    tree.device("pnp0/00:05/00:05:0/00:05:0.0", "serial-base");
    tree.tty("ttyS2", "pnp0/00:05/00:05:0/00:05:0.0", {{"type", "4\n"}});
    tree.device("platform/serial8250/serial8250:0/serial8250:0.3", "serial-base");
    tree.tty("ttyS3", "platform/serial8250/serial8250:0/serial8250:0.3", {{"type", "0\n"}});
    // A port on another bus and without a type file is still listed, under the general description
    // Serial Port.
    tree.device("platform/3f201000.serial", "amba");
    tree.tty("ttyAMA0", "platform/3f201000.serial");
    tree.tty("tty0", "");
    tree.tty("console", "");
}

// Points a platform at the tree but names nodes under /dev, so the expected names do not contain
// the temporary directory. The sleep returns at once.
serial::LinuxPlatformConfig treeConfig(const SysfsTree& tree) {
    serial::LinuxPlatformConfig config;
    config.sysRoot = tree.root();
    config.devRoot = "/dev";
    config.lockDirs = {};
    config.sleep = [](uint32_t) {};
    return config;
}

// com_ports_list is shared with the code under test, so it is emptied before and after each test.
// The platform lives through the whole test while refresh() makes a new link each time, so aliases
// that outlast a refresh can't rest in the link.
class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        com_ports_list.clear();
    }
    void TearDown() override { com_ports_list.clear(); }

    // Runs one refresh through the platform that active points to and returns a copy of the list.
    // The captured text is read while the link still exists, so anything its destructor prints is
    // not in out or err.
    Names refresh(std::string* out = nullptr, std::string* err = nullptr) {
        ConsoleCapture console;
        useSerial link(*active);
        refreshPortList(link, selectedPort, refreshPending);
        if (out != nullptr) *out = console.out();
        if (err != nullptr) *err = console.err();
        return com_ports_list;
    }

    test_support::TempDir dir;
    SysfsTree tree{dir.path() + "/sys"};
    serial::LinuxSerialPlatform platform{treeConfig(tree)};
    serial::LinuxSerialPlatform* active = &platform;  // what refresh lists through
    int32_t selectedPort = 0;
    bool refreshPending = true;
};

// Seven of the eleven ttys are listed: ttyS1 and ttyS3 have type 0, and tty0 and console have no
// device. Aliases are dealt out from COM1 in listing order, in which ttyUSB2 comes before
// ttyUSB10.
TEST_F(DiscoveryTest, ListsSerialDevicesInNaturalOrderWithDescriptionsAndAliases) {
    buildMixedMachine(tree);
    std::string out;
    std::string err;
    const Names expected = {
        "/dev/ttyACM0 - Arduino Uno (COM1)",
        "/dev/ttyAMA0 - Serial Port (COM2)",
        "/dev/ttyS0 - Communications Port (COM3)",
        "/dev/ttyS2 - Communications Port (COM4)",
        "/dev/ttyUSB0 - FTDI Console (COM5)",
        "/dev/ttyUSB2 - USB2.0-Serial (COM6)",
        "/dev/ttyUSB10 - USB Serial Device (COM7)",
    };
    EXPECT_EQ(refresh(&out, &err), expected);
    std::string lines;
    for (const auto& name : expected) lines += "Adding device with friendly name: " + name + "\n";
    for (const auto& name : expected) lines += "Available port: " + name + "\n";
    lines += "com_ports_list size: 7\n";
    EXPECT_EQ(out, lines);
    EXPECT_EQ(err, "");
    EXPECT_EQ(selectedPort, -1);
    EXPECT_FALSE(refreshPending);
}

// An alias stays with its node while the platform lives. ttyACM0 and ttyUSB0 keep COM1 and COM5
// while they are away, so the newcomer ttyUSB1 gets COM8, the next number after the seven given
// out, and the returning nodes get their old aliases back.
TEST_F(DiscoveryTest, AliasesStayWithTheirNodesAcrossRefreshesAndReplugs) {
    buildMixedMachine(tree);
    const Names first = refresh();
    EXPECT_EQ(refresh(), first);

    tree.unplug("ttyACM0");
    tree.unplug("ttyUSB0");
    const Names unplugged = refresh();
    ASSERT_EQ(unplugged.size(), 5u);
    EXPECT_EQ(unplugged.front(), "/dev/ttyAMA0 - Serial Port (COM2)");
    EXPECT_EQ(unplugged[3], "/dev/ttyUSB2 - USB2.0-Serial (COM6)");

    tree.device("pci0000:00/0000:00:14.0/usb1/1-5", "usb", {{"product", "CP2102 USB to UART\n"}});
    tree.device("pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0", "usb");
    tree.device("pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0/ttyUSB1", "usb-serial");
    tree.tty("ttyUSB1", "pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0/ttyUSB1");
    tree.replug("ttyUSB0");
    const Names replugged = refresh();
    ASSERT_EQ(replugged.size(), 7u);
    EXPECT_EQ(replugged[3], "/dev/ttyUSB0 - FTDI Console (COM5)");
    EXPECT_EQ(replugged[4], "/dev/ttyUSB1 - CP2102 USB to UART (COM8)");
    tree.replug("ttyACM0");
    EXPECT_EQ(refresh().front(), "/dev/ttyACM0 - Arduino Uno (COM1)");
}

// A name may have 259 bytes. The node with its separator takes 15 and the alias 7, which leaves
// 237 for the description. Of the two-byte characters 118 fit, or 236 bytes, so that name ends up
// 258 bytes long.
TEST_F(DiscoveryTest, LongDescriptionsAreCutSoTheNameFitsAndKeepsItsAlias) {
    const struct {
        std::string product;
        std::string kept;
    } cases[] = {
        {std::string(300, 'p'), std::string(259 - std::string("/dev/ttyUSB0 - ").size() - std::string(" (COM1)").size(), 'p')},
        // Two-byte characters: the cut falls between characters, never inside one.
        {[] { std::string s; for (int i = 0; i < 150; ++i) s += "\xC3\xA9"; return s; }(),
         [] { std::string s; for (int i = 0; i < 118; ++i) s += "\xC3\xA9"; return s; }()},
    };
    for (const auto& c : cases) {
        // Each case gets its own tree and platform, so the aliases start at COM1 again.
        test_support::TempDir root;
        SysfsTree longTree(root.path() + "/sys");
        longTree.device("usb1/1-1", "usb", {{"product", c.product}});
        longTree.device("usb1/1-1/1-1:1.0", "usb");
        longTree.tty("ttyUSB0", "usb1/1-1/1-1:1.0");
        serial::LinuxSerialPlatform longPlatform(treeConfig(longTree));
        active = &longPlatform;
        const Names names = refresh();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_LE(names[0].size(), 259u);
        EXPECT_EQ(names[0], "/dev/ttyUSB0 - " + c.kept + " (COM1)");
    }
}

// The node alone has 260 bytes. The alias with its blank and brackets takes 8, so 251 bytes of the
// node stay and the description is dropped altogether. The alias must survive, since
// portNameFromEntry() takes the port's name from it.
TEST(FriendlyPortName, ANodeTooLongForTheLimitIsCutAndTheAliasKept) {
    const std::string node = "/dev/" + std::string(255, 'n');
    const std::string name = serial::friendlyPortName("FT232R USB UART", node, "COM12");
    EXPECT_EQ(name, node.substr(0, 259 - 8) + " (COM12)");
    EXPECT_EQ(portNameFromEntry(0, {name}), "COM12");
}

TEST_F(DiscoveryTest, DeviceWhoseDescriptionCannotBeBuiltIsReportedAndLeftOut) {
    tree.device("pnp0/00:04", "pnp");
    tree.tty("ttyS0", "pnp0/00:04", {{"type", "4"}});
    tree.tty("ttyS5", "pnp0/00:04");
    // tty() made a link that works. It is replaced by one that exists but leads to pnp0/00:09,
    // which was not created, so following it gives error 2, ENOENT. With no link at all the tty
    // would look like a virtual one.
    const std::string link = dir.path() + "/sys/devices/pnp0/00:04/tty/ttyS5/device";
    fs::remove(link);
    fs::create_symlink("../../../00:09", link);  // a device that has gone
    std::string out;
    std::string err;
    EXPECT_EQ(refresh(&out, &err), Names{"/dev/ttyS0 - Communications Port (COM1)"});
    EXPECT_EQ(err, "Failed to get friendly name: 2\n");
}

// Code 2 is ENOENT, for a root that does not exist, and 20 is ENOTDIR, for a root that is a plain
// file.
TEST_F(DiscoveryTest, UnreadableTreeFailsTheWholeListing) {
    const struct {
        std::string sysRoot;
        uint32_t code;
    } cases[] = {{dir.path() + "/nothing-here", 2}, {dir.path() + "/file", 20}};
    std::ofstream(dir.path() + "/file") << "not a directory";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sysRoot);
        serial::LinuxPlatformConfig config;
        config.sysRoot = c.sysRoot;
        serial::LinuxSerialPlatform broken(config);
        active = &broken;
        // An old entry and a selection are put in place first, to show that a failed listing
        // empties the list and resets the selection, so no stale port stays on offer.
        com_ports_list = {"old (COM1)"};
        selectedPort = 0;
        std::string out;
        std::string err;
        EXPECT_TRUE(refresh(&out, &err).empty());
        EXPECT_EQ(err, "Failed to get device info set: " + std::to_string(c.code) + "\n");
        EXPECT_EQ(out, "");
        EXPECT_EQ(selectedPort, -1);
    }
}

// Follows an alias from the list to an open port. The link that connects is a new one, but it must
// use the platform that did the listing, because that is where COM1 stands for this node.
TEST_F(DiscoveryTest, TheListedAliasOpensTheNodeItNames) {
    test_support::SocatPair pair(dir.path());
    ASSERT_TRUE(pair.ready()) << pair.log();
    const std::string devRoot = dir.path() + "/dev";
    fs::create_directories(devRoot);
    fs::create_symlink(pair.portPath(), devRoot + "/ttyUSB0");
    tree.device("usb1/1-1", "usb", {{"product", "FT232R USB UART"}});
    tree.device("usb1/1-1/1-1:1.0", "usb");
    tree.device("usb1/1-1/1-1:1.0/ttyUSB0", "usb-serial");
    tree.tty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0");
    serial::LinuxPlatformConfig config = treeConfig(tree);
    config.devRoot = devRoot;
    serial::LinuxSerialPlatform aliased(config);
    active = &aliased;

    EXPECT_EQ(refresh(), Names{devRoot + "/ttyUSB0 - FT232R USB UART (COM1)"});
    const std::string name = portNameFromEntry(0, com_ports_list);
    EXPECT_EQ(name, "COM1");
    useSerial link(aliased);
    ConsoleCapture console;
    link.connect(name, 9600);
    EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM1\n");
    link.disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from COM1\n");
}

TEST_F(DiscoveryTest, DeviceStringsCannotForgeConsoleLinesOrReachTheTerminal) {
    // Holds a line break, the text of a real message and a false alias at its end. The break
    // becomes a blank, so the text stays on one line, and the true alias is added after the false
    // one.
    const std::string forged = "Line one\nuseSerial:: Successfully connected to COM1 - /dev/ttyUSB3 (COM4)";
    // The literal is split after \x07 because the B and e of Bell are hex digits and would be read
    // as part of the escape.
    tree.device("usb1/1-1", "usb", {{"product", "\x1b[2J\x1b]0;owned\x07" "Bell\rReturn\n"}});
    tree.device("usb1/1-1/1-1:1.0", "usb", {{"interface", forged}});
    tree.tty("ttyUSB0", "usb1/1-1/1-1:1.0");
    tree.device("usb1/1-2", "usb", {{"product", "\x1b[2J\x1b]0;owned\x07" "Bell\rReturn\n"}});
    tree.device("usb1/1-2/1-2:1.0", "usb", {{"interface", "\n\t\x7f"}});  // nothing left: the product
    tree.tty("ttyUSB1", "usb1/1-2/1-2:1.0");
    const Names expected = {
        serial::friendlyPortName("Line one useSerial:: Successfully connected to COM1 - /dev/ttyUSB3 (COM4)",
                                 "/dev/ttyUSB0", "COM1"),
        serial::friendlyPortName("[2J ]0;owned Bell Return", "/dev/ttyUSB1", "COM2"),
    };
    std::string out;
    EXPECT_EQ(refresh(&out), expected);
    EXPECT_EQ(out, "Adding device with friendly name: " + expected[0] + "\nAdding device with friendly name: " +
                       expected[1] + "\nAvailable port: " + expected[0] + "\nAvailable port: " + expected[1] +
                       "\ncom_ports_list size: 2\n");
}

// Blanks at either end are trimmed. Invalid UTF-8 gives one question mark per byte, so a character
// cut short after two bytes gives two and a surrogate's three bytes give three. C2 9B is a C1
// control and becomes one blank, while C2 A0, the no-break space, stays.
TEST(SafeDescription, ControlsBecomeOneBlankAndValidUtf8IsKept) {
    const struct {
        std::string raw;
        std::string safe;
    } cases[] = {
        {"FT232R USB UART", "FT232R USB UART"},
        {"Line one\nLine two", "Line one Line two"},
        {"a\r\n\t\x0b\x0c" " b", "a b"},                    // a run of controls and blanks: one blank
        {"\x1b[31mred\x1b[0m", "[31mred [0m"},              // ESC goes: what followed it is plain text
        {std::string("nul\0bel\x07" "del\x7f", 12), "nul bel del"},
        {"\x01\x02  start and end  \x1f", "start and end"},
        {"\n\r\t", ""},
        {"Ger\xc3\xa4t \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\x8c", "Ger\xc3\xa4t \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\x8c"},
        {"c1\xc2\x9b""2J\xc2\x85next\xc2\xa0nbsp", "c1 2J next\xc2\xa0nbsp"},  // C1 controls, not NBSP
        {"Ger\xe4t", "Ger?t"},                              // Latin-1, not UTF-8
        {"\xe4\nNEXT", "? NEXT"},                           // a stray lead takes nothing after it
        {"\xe2\x82", "??"},                                 // cut short
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "?? ??? ????"},  // overlong, surrogate, past U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serial::safeDescription(c.raw), c.safe) << testing::PrintToString(c.raw);
    }
}

// Unlike a description, a name keeps its blanks: they are neither merged nor trimmed. DEL and two
// C1 controls give three blanks, though each of those C1 controls is two bytes long.
TEST(SafeName, EveryControlIsOneBlankAndInvalidUtf8OneQuestionMark) {
    for (int byte = 0; byte < 0x20; ++byte) {
        const std::string raw = "/dev/a" + std::string(1, static_cast<char>(byte)) + "b";
        EXPECT_EQ(serial::safeName(raw), "/dev/a b") << "byte " << byte;
    }
    const struct {
        std::string raw;
        std::string safe;
    } cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/x\x7f\xc2\x85\xc2\x9f", "/dev/x   "},       // DEL and C1 controls
        {"/dev/my  board ", "/dev/my  board "},                  // blanks kept as typed
        {"/dev/\x1b[2Jx\r\n", "/dev/ [2Jx  "},
        {"/dev/Ger\xc3\xa4t\xc2\xa0", "/dev/Ger\xc3\xa4t\xc2\xa0"},
        {"/dev/Ger\xe4t", "/dev/Ger?t"},
        {"/dev/\xe2\x82", "/dev/??"},
        {"/dev/\xc0\xaf\xed\xa0\x80", "/dev/?????"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serial::safeName(c.raw), c.safe) << testing::PrintToString(c.raw);
    }
}

// Runs of digits compare as numbers, so ttyS9 comes before ttyS10; character by character the two
// would swap. The text before the digits decides first, which puts ttyS10 before ttyUSB0.
TEST(NaturalOrder, NumbersCompareByValue) {
    Names names = {"ttyUSB10", "ttyS1", "ttyUSB2", "ttyACM0", "ttyUSB0", "ttyS0", "ttyS10", "ttyS9"};
    std::sort(names.begin(), names.end(), serial::naturalLess);
    EXPECT_EQ(names, (Names{"ttyACM0", "ttyS0", "ttyS1", "ttyS9", "ttyS10", "ttyUSB0", "ttyUSB2", "ttyUSB10"}));
}

// The ttyS ports this machine really has: a tty with a device link and a UART behind it.
std::set<std::string> machineSerialPorts() {
    std::set<std::string> ports;
    std::error_code error;
    // With the error code overload a missing directory gives no entries and no exception, so the
    // result is an empty set.
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ttyS", 0) != 0) continue;
        struct stat info;
        if (lstat((entry.path() / "device").c_str(), &info) != 0) continue;
        std::string type;
        // Reading a word drops the line end, so the value compares equal to a bare 0. Without a
        // type file the string stays empty and the port counts.
        std::ifstream(entry.path() / "type") >> type;
        if (type != "0") ports.insert(name);
    }
    return ports;
}

TEST(MachineDiscovery, ListsTheTtySPortsThatSysfsShows) {
    serial::LinuxSerialPlatform machine;
    std::vector<serial::EnumeratedDevice> devices;
    uint32_t code = 0;
    ASSERT_TRUE(machine.enumerate(devices, code)) << code;
    std::set<std::string> listed;
    // Group 1 is the tty's name, the form in which machineSerialPorts() returns it. Ports of other
    // kinds do not match and are passed over, and since sets are compared, order and alias numbers
    // do not matter.
    const std::regex ttyS("^/dev/(ttyS[0-9]+) - Communications Port \\(COM[0-9]+\\)$");
    for (const auto& device : devices) {
        std::smatch match;
        if (device.hasFriendlyName && std::regex_match(device.friendlyName, match, ttyS)) listed.insert(match[1]);
    }
    EXPECT_EQ(listed, machineSerialPorts());
}

}  // namespace
