// What the monitor remembers from one run to the next, as plain values: the choices of
// the window and its menus, the lines sent, the network ports. No GUI and no link in
// here; the window and the link are set from it and read back into it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace settings {

// The line's settings, as tio names them.
enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };  // one and a half where a Windows driver takes it
enum class Flow { None, Hard, Soft };          // none, RTS/CTS, XON/XOFF

struct LineSettings {
    int32_t dataBits = 8;  // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    Flow flow = Flow::None;
    bool operator==(const LineSettings& other) const {
        return dataBits == other.dataBits && parity == other.parity && stopBits == other.stopBits &&
               flow == other.flow;
    }
    bool operator!=(const LineSettings& other) const { return !(*this == other); }
};

struct Settings {
    // The port chosen last (a device node, or on Windows its COM name); empty: none.
    std::string port;
    int32_t baudRate = 9600;                    // the rate chosen last
    std::map<std::string, int32_t> portRates;  // the rate each port was used at last
    int32_t eolIndex = 0;                       // none, LF, CR, CR LF as 0..3
    LineSettings line;

    // The history's menu
    bool timestamps = false;
    bool hexView = false;
    bool fullHistory = false;
    bool colours = true;
    bool dtr = true;
    bool rts = true;

    std::vector<std::string> recalledLines;  // oldest first
    std::vector<std::string> networkPorts;   // socket://HOST:PORT, rfc2217://HOST:PORT

    bool operator==(const Settings& other) const;
    bool operator!=(const Settings& other) const { return !(*this == other); }
};

// current with each value the run did not change (equal to the one it started with,
// start) taken back from the file (file): what the command line set for the run alone
// stays as the file had it, and what the user changed in the window is kept.
Settings keptSettings(const Settings& file, const Settings& start, const Settings& current);

}  // namespace settings
