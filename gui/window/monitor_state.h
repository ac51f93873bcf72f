// The monitor window's state between frames: every field with its initial value.
// main owns the program's one instance; tests make fresh ones.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/views/full_history.h"
#include "gui/views/hex_dump.h"
#include "gui/views/plot_panel.h"
#include "gui/views/history_times.h"
#include "gui/window/line_recall.h"
#include "history/history_store.h"
#include "serial/link/use_serial.h"

constexpr uint32_t kTextCapacity = 1024;  // history, input and send texts, terminator included

struct MonitorState {
    explicit MonitorState(useSerial& link, uint64_t scrollbackBytes = history::kDefaultCapacity)
        : historyStore(scrollbackBytes), monitorSerial(link) {}

    // Connection controls
    int32_t selectedPort = -1;  // index into com_ports_list, -1: no port chosen
    int32_t baudRate = 9600;
    bool refreshPending = true;  // the first frame refreshes the port list
    // Where the first frame's pause began (first_pause.h); empty: in that frame.
    std::optional<std::chrono::steady_clock::time_point> firstPauseFrom;
    bool portComboArmed = false;
    int32_t portAtOpen = -1;  // selectedPort at the last press on the port combo
    bool baudComboWasOpen = false;
    // Ports on other machines used before, newest first (network_ports.h), and the field
    // that "Network port..." opens.
    std::vector<std::string> networkPorts;
    bool networkFieldOpen = false;
    char networkUrl[kTextCapacity] = {};

    // Receive history
    char historyText[kTextCapacity] = "Serial monitor loaded correctly. \n";
    uint64_t historyLength = 34;
    uint64_t historyRevision = 0;  // counts every change of the text, for redrawing
    // The view follows the end, and this frame laid out rows that its scroll, fixed
    // when the panel began, did not reach: a second build shows them at once.
    bool historyViewBehind = false;
    bool secondBuild = false;  // the frame is being built the second time (use_imgui.h)
    ReceivedBytes received;        // what the receive step took last, kept for its storage
    // Every byte received since the start or "Clear", with its lines' times and the link's
    // markers: what timestamps, the hex view and find read.
    history::HistoryStore historyStore;
    HistoryTimes historyTimes{34};  // finds each line of the text in the store; the initial line has no time

    // The history's menu
    bool showTimestamps = false;  // the history's lines (and the log's) after their arrival times
    bool hexView = false;         // the received bytes as a hex dump instead of the text
    HexSpan hexSpan;              // what the hex view shows: the newest bytes, held while scrolled up
    bool viewSwitched = false;    // the other view was chosen: it starts at its end
    bool showSent = true;         // "Show sent": each send echoed into the full-history view

    // The view of the whole store that "Full history" shows in the panel's place.
    FullHistory fullHistory;

    // The plot of the numbers in the received lines, above the text while "Plot" is on.
    PlotPanel plot;

    // Send line
    char inputText[kTextCapacity] = {};
    char sendText[kTextCapacity] = {};  // the line committed last
    int32_t eolIndex = 0;
    bool eolComboWasOpen = false;
    bool inputArmed = false;  // the last left press went to the input field
    bool sendPending = false;
    bool sendAsHex = false;         // the committed text is read as hex bytes
    std::string sendBytes;          // the bytes committed as hex last, NUL included
    bool sendBytesPending = false;  // sendBytes wait to be written instead of sendText
    LineRecall recall;              // the lines sent, for Up and Down
    bool refocusField = false;      // a send took the keyboard from the field: it takes it back
    bool caretToEnd = false;        // the field, refocused, puts its caret after its text

    // Remembered between runs: the port chosen last (its node, or its COM name) and the
    // rate each port was used at.
    std::string lastPort;
    std::map<std::string, int32_t> portRates;
    // DTR and RTS as asked for last, at start or in the menu: the link's dtr() and rts()
    // tell what the port has, which stays as it was when a port refuses a change.
    bool chosenDtr = true;
    bool chosenRts = true;

    // Sending a file: dropped on the window (the paths GLFW gave, taken by the next
    // frame), or named in the field that "Send file…" opens.
    std::vector<std::string> droppedPaths;
    bool sendFileFieldOpen = false;  // the field is to show, or shows
    char sendFilePath[kTextCapacity] = {};

    // Named on the command line: chosen at startBaud and connected once the first
    // frame has listed the ports; empty: none (or done).
    std::string startPort;
    int32_t startBaud = 9600;

    // The link that main owns and hands down; the window reads and writes on it.
    useSerial& monitorSerial;
};
