// Network ports in the window, headless on the scripted platform: the list ends with the
// ports used before and "Network port...", whose field takes a URL, refuses a malformed
// one with its line, and chooses a good one for Connect.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/window/network_ports.h"
#include "gui/window/remembered_choices.h"
#include "headless_gui.h"
#include "serial/ports/port_list.h"

namespace {

// Simulated clicks and keys drive the combo and its URL field, and the outcome is read back from
// the monitor state, the global port list and the captured console. The tests that look at the
// window draw frames through start() first; the last one works on the state alone. state is built
// on the base's link and gui on state, so their order of declaration matters.
class NetworkPortEntry : public FakeLinkTest {
protected:
    // Clearing after the first frames leaves only what the test itself causes for the exact
    // comparisons of console output.
    void start() {
        gui.frames(2);
        console.clear();
    }
    // The entry's id is made from its index and its label, so index must be valid in
    // com_ports_list as it stands at the call.
    void chooseEntry(size_t index) {
        gui.click(gui.monitorId("COM Port"));
        gui.click(gui.comboEntryId(static_cast<int>(index), portLabel(com_ports_list[index]).c_str()));
        gui.frame();
    }
    void enterUrl(const std::string& url) {
        ImGuiWindow* field = gui.topPopup();
        ASSERT_NE(field, nullptr);
        gui.click(field->GetID("##NetworkUrl"));
        // Selecting all makes the typed URL replace what is in the field; otherwise a second
        // attempt would be appended to the refused one.
        gui.pressWithCtrl(ImGuiKey_A);
        gui.type(url);
        gui.pressKey(ImGuiKey_Enter);
        gui.frame();
    }

    MonitorState state{link};
    HeadlessGui gui{state};
    test_support::ConsoleCapture console;
};

TEST_F(NetworkPortEntry, TheListEndsWithThePortsUsedBeforeAndTheEntryForANewOne) {
    settings::Settings remembered;
    remembered.networkPorts = {"rfc2217://lab:4001", "socket://[::1]:7000"};
    applyRemembered(state, remembered);
    start();
    EXPECT_EQ(com_ports_list, (std::vector<std::string>{"Fake Port (COM1)", "rfc2217://lab:4001",
                                                        "socket://[::1]:7000", "Network port..."}));
    EXPECT_EQ(portNameFromEntry(2, com_ports_list), "socket://[::1]:7000");
}

TEST_F(NetworkPortEntry, TheFieldRefusesAMalformedUrlAndChoosesAGoodOne) {
    start();
    // Picking the real port first gives selectedPort a known 0, which the entry for a new port
    // must then leave alone.
    chooseEntry(0);
    chooseEntry(com_ports_list.size() - 1);
    EXPECT_EQ(state.selectedPort, 0) << "the entry opens the field and chooses nothing";
    ASSERT_TRUE(state.networkFieldOpen);
    console.clear();
    enterUrl("tcp://lab:4001");
    EXPECT_EQ(console.out(), "useSerial:: tcp://lab:4001 is not a network port: the forms understood are "
                             "rfc2217://HOST:PORT or socket://HOST:PORT (HOST a name, IPv4 or [IPv6])\n");
    EXPECT_TRUE(state.networkFieldOpen);
    enterUrl("rfc2217://lab:4001");
    EXPECT_FALSE(state.networkFieldOpen);
    EXPECT_EQ(com_ports_list, (std::vector<std::string>{"Fake Port (COM1)", "rfc2217://lab:4001", "Network port..."}));
    // The new port goes in before "Network port...", so it takes index 1 and the entry moves to 2.
    EXPECT_EQ(state.selectedPort, 1);
    settings::Settings kept;
    takeRemembered(state, kept);
    EXPECT_EQ(kept.networkPorts, std::vector<std::string>{"rfc2217://lab:4001"});
    EXPECT_EQ(kept.port, "rfc2217://lab:4001");
}

TEST_F(NetworkPortEntry, ThePortsUsedAreRememberedNewestFirstAndBounded) {
    for (int port = 1; port <= 10; ++port) rememberNetworkPort(state, "socket://lab:" + std::to_string(port));
    // Ports 1 to 10 leave 10 in front; using 5 again moves it ahead, giving 5, 10 and so on, with
    // no second copy. The device path that follows is not a network port and must not displace 5.
    rememberNetworkPort(state, "socket://lab:5");
    rememberNetworkPort(state, "/dev/ttyUSB0");
    ASSERT_EQ(state.networkPorts.size(), kRememberedNetworkPorts);
    EXPECT_EQ(state.networkPorts.front(), "socket://lab:5");
    EXPECT_EQ(state.networkPorts[1], "socket://lab:10");
    EXPECT_EQ(std::count(state.networkPorts.begin(), state.networkPorts.end(), "socket://lab:5"), 1);
}

}  // namespace
