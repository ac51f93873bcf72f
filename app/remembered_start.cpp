/*
 * Merges the parsed command line with the remembered settings into one set of options, and picks
 * the path those settings are kept at.
 */
#include "app/remembered_start.h"

#include <iostream>

#include "gui/window/remembered_line.h"
#include "serial/link/console_line.h"
#include "settings/settings_file.h"

CommandLine withRemembered(CommandLine given, const settings::Settings& remembered) {
    if (!given.eolGiven) given.eolIndex = remembered.eolIndex;
    // These three carry no mark of being given, so either side can only turn them on: a remembered
    // true holds even where the command line leaves false.
    given.timestamps = given.timestamps || remembered.timestamps;
    given.fullHistory = given.fullHistory || remembered.fullHistory;
    given.noColour = given.noColour || !remembered.colours;
    if (!given.dtrGiven) given.dtr = remembered.dtr;
    if (!given.rtsGiven) given.rts = remembered.rts;
    // With 9600 stored for this port and 115200 chosen last, it starts at 9600; a port without an
    // entry starts at 115200. With no port named, the baud stays as parsed.
    if (!given.port.empty() && !given.baudGiven) {
        const auto used = remembered.portRates.find(given.port);
        given.baud = used != remembered.portRates.end() ? used->second : remembered.baudRate;
    }
    const serial::LineSettings line = linkFraming(remembered.line);
    if (!given.dataBitsGiven) given.framing.byteSize = line.byteSize;
    if (!given.parityGiven) given.framing.parity = line.parity;
    if (!given.stopBitsGiven) given.framing.stopBits = line.stopBits;
    if (!given.flowGiven) given.framing.flowControl = line.flowControl;
    return given;
}

std::filesystem::path settingsPathFor(const CommandLine& options) {
    if (options.noSettings) return {};
    std::filesystem::path path = settings::settingsFilePath();
    if (path.empty()) consoleLine(std::cerr, "Settings: no folder for the settings file; nothing is remembered");
    return path;
}
