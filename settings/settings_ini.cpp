#include "settings/settings_ini.h"

#include <array>
#include <optional>
#include <sstream>
#include <string_view>

namespace settings {

namespace {

constexpr std::array<std::string_view, 4> kEolNames = {"none", "lf", "cr", "crlf"};
constexpr std::array<std::string_view, 5> kParityNames = {"none", "odd", "even", "mark", "space"};
constexpr std::array<std::string_view, 3> kStopBitsNames = {"1", "1.5", "2"};
constexpr std::array<std::string_view, 3> kFlowNames = {"none", "hard", "soft"};
constexpr std::array<std::string_view, 2> kSwitchNames = {"off", "on"};
constexpr char kBlanks[] = " \t\r";

std::string quoted(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0f];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text from at (its opening quote) on; at is left after the closing quote.
std::optional<std::string> unquoted(const std::string& line, size_t& at) {
    std::string text;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++at == line.size()) return std::nullopt;
        if (line[at] == '"' || line[at] == '\\') {
            text += line[at];
        } else if (line[at] == 'x' && at + 2 < line.size() && hexDigit(line[at + 1]) >= 0 &&
                   hexDigit(line[at + 2]) >= 0) {
            text += static_cast<char>(hexDigit(line[at + 1]) * 16 + hexDigit(line[at + 2]));
            at += 2;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string trimmed(const std::string& text) {
    const size_t from = text.find_first_not_of(kBlanks);
    if (from == std::string::npos) return std::string();
    return text.substr(from, text.find_last_not_of(kBlanks) - from + 1);
}

struct Entry {
    std::string key;
    std::string value;
};

// "key = value", each part bare or quoted; none for a line that is neither.
std::optional<Entry> entryOf(const std::string& line) {
    Entry entry;
    size_t at = 0;
    if (line[0] == '"') {
        std::optional<std::string> key = unquoted(line, at);
        if (!key) return std::nullopt;
        entry.key = *key;
        at = line.find_first_not_of(kBlanks, at);
        if (at == std::string::npos || line[at] != '=') return std::nullopt;
    } else {
        at = line.find('=');
        if (at == std::string::npos) return std::nullopt;
        entry.key = trimmed(line.substr(0, at));
    }
    const std::string rest = trimmed(line.substr(at + 1));
    if (rest.empty() || rest[0] != '"') {
        entry.value = rest;
        return entry;
    }
    size_t end = 0;
    std::optional<std::string> value = unquoted(rest, end);
    if (!value || end != rest.size()) return std::nullopt;
    entry.value = *value;
    return entry;
}

template <size_t N>
std::string alternatives(const std::array<std::string_view, N>& names) {
    std::string text;
    for (size_t i = 0; i < N; ++i) {
        text += i == 0 ? "" : i + 1 == N ? " or " : ", ";
        text += names[i];
    }
    return text;
}

class Reader {
public:
    Reader(const int32_t* rates, size_t rateCount) : rates_(rates), rateCount_(rateCount) {}

    ParsedSettings read(const std::string& text) {
        // Notepad starts a UTF-8 file with a byte order mark.
        static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
        std::istringstream lines(text.rfind(kByteOrderMark, 0) == 0 ? text.substr(3) : text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            line = trimmed(line);
            if (line.empty() || line[0] == ';' || line[0] == '#') continue;
            if (!readLine(line)) {
                parsed_.problem = "line " + std::to_string(number) + ": " + problem_;
                return parsed_;
            }
        }
        parsed_.valid = true;
        return parsed_;
    }

private:
    bool readLine(const std::string& line) {
        if (line[0] == '[') {
            if (line.back() != ']') return fail("a section's name ends with ]");
            section_ = trimmed(line.substr(1, line.size() - 2));
            return true;
        }
        const std::optional<Entry> entry = entryOf(line);
        if (!entry) return fail("not a setting (key = value) or a section ([name])");
        if (section_ == "connection") return connection(*entry);
        if (section_ == "port_rates") return portRate(*entry);
        if (section_ == "menu") return menu(*entry);
        if (section_ == "recall" && entry->key == "line") parsed_.settings.recalledLines.push_back(entry->value);
        if (section_ == "network" && entry->key == "port") parsed_.settings.networkPorts.push_back(entry->value);
        return true;
    }

    bool connection(const Entry& entry) {
        Settings& s = parsed_.settings;
        const std::string& key = entry.key;
        if (key == "port") s.port = entry.value;
        if (key == "baud") return rate(entry, s.baudRate);
        if (key == "end_of_line") return choice(entry, kEolNames, s.eolIndex);
        if (key == "data_bits") return dataBits(entry, s.line.dataBits);
        if (key == "parity") return choice(entry, kParityNames, s.line.parity);
        if (key == "stop_bits") return choice(entry, kStopBitsNames, s.line.stopBits);
        if (key == "flow") return choice(entry, kFlowNames, s.line.flow);
        return true;
    }

    bool portRate(const Entry& entry) {
        if (entry.key.empty()) return fail("a port rate names no port");
        return rate(entry, parsed_.settings.portRates[entry.key]);
    }

    bool menu(const Entry& entry) {
        Settings& s = parsed_.settings;
        const std::pair<const char*, bool*> switches[] = {
            {"timestamps", &s.timestamps}, {"hex_view", &s.hexView}, {"full_history", &s.fullHistory},
            {"colours", &s.colours},       {"dtr", &s.dtr},          {"rts", &s.rts},
        };
        for (const auto& [key, value] : switches) {
            if (entry.key != key) continue;
            int index = 0;
            if (!choice(entry, kSwitchNames, index)) return false;
            *value = index == 1;
        }
        return true;
    }

    bool rate(const Entry& entry, int32_t& into) {
        for (size_t i = 0; i < rateCount_; ++i) {
            if (std::to_string(rates_[i]) == entry.value) {
                into = rates_[i];
                return true;
            }
        }
        return fail(entry.key + " \"" + entry.value + "\" is not a listed rate");
    }

    bool dataBits(const Entry& entry, int32_t& into) {
        if (entry.value.size() != 1 || entry.value[0] < '5' || entry.value[0] > '8') {
            return fail("data_bits \"" + entry.value + "\" is not 5, 6, 7 or 8");
        }
        into = entry.value[0] - '0';
        return true;
    }

    template <typename T, size_t N>
    bool choice(const Entry& entry, const std::array<std::string_view, N>& names, T& into) {
        for (size_t i = 0; i < N; ++i) {
            if (names[i] == entry.value) {
                into = static_cast<T>(i);
                return true;
            }
        }
        return fail(entry.key + " \"" + entry.value + "\" is not " + alternatives(names));
    }

    bool fail(const std::string& problem) {
        problem_ = problem;
        return false;
    }

    const int32_t* rates_;
    size_t rateCount_;
    ParsedSettings parsed_;
    std::string section_;
    std::string problem_;
};

template <typename T, size_t N>
std::string_view nameOf(const std::array<std::string_view, N>& names, T value) {
    return names[static_cast<size_t>(value)];
}

}  // namespace

ParsedSettings parseSettings(const std::string& text, const int32_t* rates, size_t rateCount) {
    return Reader(rates, rateCount).read(text);
}

std::string settingsText(const Settings& s) {
    std::ostringstream out;
    out << "; Serial Monitor's settings, kept by the program. A line it cannot read makes it\n"
           "; start with its defaults, and the file is written anew once a setting changes.\n"
        << "[connection]\n"
        << "port = " << quoted(s.port) << "\n"
        << "baud = " << s.baudRate << "\n"
        << "end_of_line = " << nameOf(kEolNames, s.eolIndex) << "\n"
        << "data_bits = " << s.line.dataBits << "\n"
        << "parity = " << nameOf(kParityNames, s.line.parity) << "\n"
        << "stop_bits = " << nameOf(kStopBitsNames, s.line.stopBits) << "\n"
        << "flow = " << nameOf(kFlowNames, s.line.flow) << "\n"
        << "\n[port_rates]\n";
    for (const auto& [port, rate] : s.portRates) out << quoted(port) << " = " << rate << "\n";
    out << "\n[menu]\n";
    const std::pair<const char*, bool> switches[] = {
        {"timestamps", s.timestamps}, {"hex_view", s.hexView}, {"full_history", s.fullHistory},
        {"colours", s.colours},       {"dtr", s.dtr},          {"rts", s.rts},
    };
    for (const auto& [key, on] : switches) out << key << " = " << nameOf(kSwitchNames, on ? 1 : 0) << "\n";
    out << "\n[recall]\n";
    for (const std::string& line : s.recalledLines) out << "line = " << quoted(line) << "\n";
    out << "\n[network]\n";
    for (const std::string& port : s.networkPorts) out << "port = " << quoted(port) << "\n";
    return out.str();
}

}  // namespace settings
