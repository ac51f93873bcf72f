/*
 * Checks how a network port name is taken apart into scheme, host and port, and which names count
 * as network ports at all. Two functions are tested side by side: one only recognises the URL-like
 * shape, malformed or not, while the other gives a result just for a well-formed name. A name that
 * passes the first and fails the second is thus a bad network name and not a local port, and the
 * refusal text tested last is worded for it.
 */
#include <gtest/gtest.h>

#include "serial/ports/network_port_name.h"

namespace {

using serial::NetworkScheme;

struct WellFormed {
    const char* name;
    NetworkScheme scheme;
    const char* host;
    uint16_t port;
};

TEST(NetworkPortName, WellFormedNamesGiveTheirParts) {
    // The brackets around an IPv6 host are not part of the parsed host. Ports 1 and 65535 are the
    // ends of the accepted range.
    const WellFormed cases[] = {
        {"rfc2217://lab:4001", NetworkScheme::Rfc2217, "lab", 4001},
        {"socket://192.168.1.20:2000", NetworkScheme::RawTcp, "192.168.1.20", 2000},
        {"rfc2217://[::1]:7000", NetworkScheme::Rfc2217, "::1", 7000},
        {"socket://[fe80::1:2]:1", NetworkScheme::RawTcp, "fe80::1:2", 1},
        {"rfc2217://rack-3.lab.example_net:65535", NetworkScheme::Rfc2217, "rack-3.lab.example_net", 65535},
    };
    for (const auto& wanted : cases) {
        const auto parsed = serial::parseNetworkPortName(wanted.name);
        ASSERT_TRUE(parsed) << wanted.name;
        EXPECT_EQ(parsed->scheme, wanted.scheme) << wanted.name;
        EXPECT_EQ(parsed->host, wanted.host) << wanted.name;
        EXPECT_EQ(parsed->port, wanted.port) << wanted.name;
        EXPECT_TRUE(serial::looksLikeNetworkPort(wanted.name));
    }
}

TEST(NetworkPortName, MalformedNamesAreRefused) {
    // Ports 0 and 65536 lie just outside the range. Schemes are case-sensitive, an IPv6 host needs
    // its brackets, and brackets accept nothing but IPv6.
    const char* cases[] = {
        "tcp://lab:4001", "RFC2217://lab:4001", "rfc2217://lab", "rfc2217://lab:", "rfc2217://:4001",
        "socket://lab:0", "socket://lab:65536", "socket://lab:123456", "socket://lab:40a1", "socket://lab:-1",
        "socket://lab:4001/", "rfc2217://lab:4001?logging=debug", "socket://la b:4001", "socket://lab:4001:5",
        "socket://::1:4001", "socket://[::1]4001", "socket://[::1]:", "socket://[]:4001", "socket://[lab]:4001",
        "socket://[::1:4001", "rfc2217://user@lab:4001", "socket://", "://",
    };
    for (const char* name : cases) {
        EXPECT_FALSE(serial::parseNetworkPortName(name)) << name;
        EXPECT_TRUE(serial::looksLikeNetworkPort(name)) << name;
    }
}

TEST(NetworkPortName, LocalPortsAreNotNetworkPorts) {
    // The last name has a known scheme but no "//", so it is not taken for a network port.
    for (const char* name : {"/dev/ttyUSB0", "COM3", "", "rfc2217:lab:4001"}) {
        EXPECT_FALSE(serial::looksLikeNetworkPort(name)) << name;
        EXPECT_FALSE(serial::parseNetworkPortName(name)) << name;
    }
}

TEST(NetworkPortName, TheRefusalNamesTheFormsAndTheNameMadeSafe) {
    // The control byte 0x01 comes out as a space, so a name cannot put control characters on the
    // console.
    EXPECT_EQ(serial::networkPortRefusal("tcp://a\x01:1"),
              "useSerial:: tcp://a :1 is not a network port: the forms understood are rfc2217://HOST:PORT or "
              "socket://HOST:PORT (HOST a name, IPv4 or [IPv6])");
}

}  // namespace
