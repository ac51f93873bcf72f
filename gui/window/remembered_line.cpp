/*
 * Converts a line's framing between the settings file's types and the link's by casting the codes
 * straight across. The casts are right only while both sides number their values alike, which the
 * assertions check at compile time.
 */
#include "gui/window/remembered_line.h"

#include <cstdint>

namespace {

// The file's names and the link's codes come in the same order.
static_assert(static_cast<uint8_t>(settings::Parity::Space) == serial::kParitySpace, "parity codes");
// Renumbering a value on either side stops the build here; otherwise a remembered parity would
// turn into a different one without notice.
static_assert(static_cast<uint8_t>(settings::Parity::Mark) == serial::kParityMark, "parity codes");
static_assert(static_cast<uint8_t>(settings::Parity::Even) == serial::kParityEven, "parity codes");
static_assert(static_cast<uint8_t>(settings::Parity::Odd) == serial::kParityOdd, "parity codes");
static_assert(static_cast<uint8_t>(settings::StopBits::OneAndHalf) == serial::kStopBitsOneAndHalf, "stop bits");
static_assert(static_cast<uint8_t>(settings::StopBits::Two) == serial::kStopBitsTwo, "stop bits");
static_assert(static_cast<uint8_t>(settings::Flow::Hard) == serial::kFlowHardware, "flow control codes");
static_assert(static_cast<uint8_t>(settings::Flow::Soft) == serial::kFlowSoftware, "flow control codes");

}  // namespace

settings::LineSettings rememberedLine(const serial::LineSettings& line) {
    settings::LineSettings remembered;
    remembered.dataBits = line.byteSize;
    remembered.parity = static_cast<settings::Parity>(line.parity);
    remembered.stopBits = static_cast<settings::StopBits>(line.stopBits);
    remembered.flow = static_cast<settings::Flow>(line.flowControl);
    return remembered;
}

// Each value is narrowed to one byte, so dataBits has to lie within 0 to 255 to arrive unchanged.
serial::LineSettings linkFraming(const settings::LineSettings& line) {
    return serial::LineSettings::framing(static_cast<uint8_t>(line.dataBits), static_cast<uint8_t>(line.parity),
                                         static_cast<uint8_t>(line.stopBits), static_cast<uint8_t>(line.flow));
}
