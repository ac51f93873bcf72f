// The settings file's text: every value back as written, and a file it cannot read.
#include <gtest/gtest.h>

#include <string>

#include "settings/settings_ini.h"

namespace {

using settings::Flow;
using settings::Parity;
using settings::Settings;
using settings::StopBits;

// The rates the parser is told of. A baud or port rate in the texts below has to be one of these
// to be read back, and 12345 is used later because it is not.
constexpr int32_t kRates[] = {300, 9600, 115200, 2000000};

// The 4 is the length of kRates written out, so the two have to change together.
settings::ParsedSettings parse(const std::string& text) { return settings::parseSettings(text, kRates, 4); }

// A value equal to its default would come back right even if it were never written, so a new
// setting needs a line here that moves it off its default.
Settings everythingChanged() {
    Settings s;
    s.port = "/dev/serial/by-id/usb-FTDI = \"odd\" \\ name ;#";
    s.baudRate = 115200;
    // The port's name is the key here, so quotes, blanks and = have to survive on the left of the
    // separator as well.
    s.portRates = {{"/dev/ttyUSB0", 2000000}, {"COM3", 300}, {"a \"quoted\" = port", 9600}};
    s.eolIndex = 3;
    s.line = {7, Parity::Even, StopBits::Two, Flow::Hard};
    s.timestamps = true;
    s.hexView = true;
    s.fullHistory = true;
    s.colours = false;
    s.dtr = false;
    s.rts = false;
    // Unquoted blanks at the ends would be trimmed, and control bytes could break the line. The
    // last literal is split before its e because \x9fe would be taken as one hex escape.
    s.recalledLines = {"AT+GMR", "  blanks around  ", "\"quotes\" and \\ and = and ; #", "tab\tbell\x07 del\x7f",
                       "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"};
    s.networkPorts = {"socket://192.168.1.20:2000", "rfc2217://host:4001"};
    return s;
}

TEST(SettingsText, EveryValueComesBackAsWritten) {
    for (const Settings& written : {Settings(), everythingChanged()}) {
        const settings::ParsedSettings read = parse(settings::settingsText(written));
        ASSERT_TRUE(read.valid) << read.problem << "\n" << settings::settingsText(written);
        EXPECT_TRUE(read.settings == written) << settings::settingsText(read.settings);
    }
}

// A round trip passes even when writer and reader agree on a wrong name, so these names are fixed
// as text.
TEST(SettingsText, EachLineSettingAndChoiceByItsName) {
    const struct {
        const char* line;
        // A plain function pointer, which the lambdas convert to only as long as they capture
        // nothing.
        bool (*holds)(const Settings&);
    } cases[] = {
        {"end_of_line = lf", [](const Settings& s) { return s.eolIndex == 1; }},
        {"end_of_line = cr", [](const Settings& s) { return s.eolIndex == 2; }},
        {"data_bits = 5", [](const Settings& s) { return s.line.dataBits == 5; }},
        {"parity = odd", [](const Settings& s) { return s.line.parity == Parity::Odd; }},
        {"parity = mark", [](const Settings& s) { return s.line.parity == Parity::Mark; }},
        {"parity = space", [](const Settings& s) { return s.line.parity == Parity::Space; }},
        {"stop_bits = 1.5", [](const Settings& s) { return s.line.stopBits == StopBits::OneAndHalf; }},
        {"flow = soft", [](const Settings& s) { return s.line.flow == Flow::Soft; }},
        {"port = COM3", [](const Settings& s) { return s.port == "COM3"; }},
        {"  baud=300  ", [](const Settings& s) { return s.baudRate == 300; }},
    };
    for (const auto& c : cases) {
        // Each row is read under [connection], so a key of another section does not fit this
        // table.
        const settings::ParsedSettings read = parse(std::string("[connection]\n") + c.line + "\n");
        ASSERT_TRUE(read.valid) << c.line << ": " << read.problem;
        EXPECT_TRUE(c.holds(read.settings)) << c.line;
    }
}

TEST(SettingsText, CommentsUnknownSectionsAndKeysAreSkipped) {
    // The \r after 300 must not stay in the value, or the rate would not be a listed one.
    const settings::ParsedSettings read = parse(
        "\xEF\xBB\xBF; a comment after the byte order mark a Windows editor writes\n# another\n\n[future]\nanything = at all\n[connection]\nnew_key = 1\nbaud = 300\r\n"
        "[menu]\ntimestamps = on\n[recall]\nline = one\nother = x\nline = \"two\"\n");
    ASSERT_TRUE(read.valid) << read.problem;
    EXPECT_EQ(read.settings.baudRate, 300);
    EXPECT_TRUE(read.settings.timestamps);
    // A repeated line key adds to the list in file order, quoted or not, and the unknown key
    // between the two does not disturb it.
    EXPECT_EQ(read.settings.recalledLines, (std::vector<std::string>{"one", "two"}));
}

TEST(SettingsText, AFileItCannotReadTellsTheLineAndWhy) {
    const struct {
        // A std::string because the last row holds null bytes, at which a C string would end. Its
        // length is given as 9: 0x7f, three letters, three control bytes and two nulls.
        std::string text;
        std::string problem;
    } cases[] = {
        {"[connection\n", "line 1: a section's name ends with ]"},
        {"[menu]\njust words\n", "line 2: not a setting (key = value) or a section ([name])"},
        {"[connection]\nbaud = 12345\n", "line 2: baud \"12345\" is not a listed rate"},
        {"[connection]\nparity = odd-ish\n",
         "line 2: parity \"odd-ish\" is not none, odd, even, mark or space"},
        {"[connection]\ndata_bits = 9\n", "line 2: data_bits \"9\" is not 5, 6, 7 or 8"},
        {"[connection]\nstop_bits = 3\n", "line 2: stop_bits \"3\" is not 1, 1.5 or 2"},
        {"[connection]\nend_of_line = lfcr\n", "line 2: end_of_line \"lfcr\" is not none, lf, cr or crlf"},
        {"[menu]\n\ndtr = yes\n", "line 3: dtr \"yes\" is not off or on"},
        {"[port_rates]\n\"COM3\" = fast\n", "line 2: COM3 \"fast\" is not a listed rate"},
        {"[port_rates]\n\"\" = 9600\n", "line 2: a port rate names no port"},
        {"[recall]\nline = \"no end\n", "line 2: not a setting (key = value) or a section ([name])"},
        {"[recall]\nline = \"bad \\q escape\"\n", "line 2: not a setting (key = value) or a section ([name])"},
        {"[recall]\nline = \"after\" the quote\n", "line 2: not a setting (key = value) or a section ([name])"},
        {std::string("\x7f" "ELF\x02\x01\x01\0\0", 9), "line 1: not a setting (key = value) or a section ([name])"},
    };
    for (const auto& c : cases) {
        const settings::ParsedSettings read = parse(c.text);
        EXPECT_FALSE(read.valid) << c.text;
        EXPECT_EQ(read.problem, c.problem) << c.text;
    }
}

}  // namespace
