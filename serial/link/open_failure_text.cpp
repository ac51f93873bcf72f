/*
 * Words a failed open for the console: the error code and its text come first, then a further line
 * for a missing port, and last the advice, if openFailureAdvice has some.
 */
#include "serial/link/open_failure_text.h"

namespace serial {

std::vector<std::string> openFailureLines(const OpenFailure& failure) {
    // With no text and code 5, this reads "Unknown error 5".
    const std::string text = failure.text.empty() ? "Unknown error " + std::to_string(failure.code) : failure.text;
    std::vector<std::string> lines{"userSerial::Failed to open serial port with error code " +
                                   std::to_string(failure.code) + ": " + text};
    if (failure.refusal == OpenRefusal::Missing) {
        lines.push_back("userSerial::Failed to create handle to serial port: " + std::to_string(failure.currentCode));
    }
    const std::string advice = openFailureAdvice(failure);
    if (!advice.empty()) lines.push_back(advice);
    return lines;
}

std::string openFailureAdvice(const OpenFailure& failure) {
    // Without a group to name there is no advice, even when permission was refused; the empty
    // result makes openFailureLines leave the line out.
    if (failure.refusal != OpenRefusal::NoPermission || failure.permittedGroup.empty()) return std::string();
    const std::string& group = failure.permittedGroup;
    return "userSerial::" + failure.devicePath + " may be opened by members of the group " + group +
           ": add your user to it (sudo adduser $USER " + group + "), then log out and in again";
}

}  // namespace serial
