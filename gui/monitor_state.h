// The monitor window's state between frames: every field with its initial value.
// main owns the program's one instance; tests make fresh ones.
#pragma once

#include <cstdint>

#include "serial/use_serial.h"

constexpr uint32_t kTextCapacity = 1024;  // history, input and send texts, terminator included

struct MonitorState {
    explicit MonitorState(useSerial& link) : monitorSerial(link) {}

    // Connection controls
    int32_t selectedPort = -1;  // index into com_ports_list, -1: no port chosen
    int32_t baudRate = 9600;
    bool refreshPending = true;  // the first frame refreshes the port list
    bool portComboArmed = false;
    int32_t portAtOpen = -1;  // selectedPort at the last press on the port combo
    bool baudComboWasOpen = false;

    // Receive history
    char historyText[kTextCapacity] = "Serial monitor loaded correctly. \n";
    uint64_t historyLength = 34;
    uint64_t historyRevision = 0;  // counts every change of the text, for redrawing
    // The view follows the end, and this frame laid out rows that its scroll, fixed
    // when the panel began, did not reach: a second build shows them at once.
    bool historyViewBehind = false;
    ReceivedBytes received;        // what the receive step took last, kept for its storage

    // Send line
    char inputText[kTextCapacity] = {};
    char sendText[kTextCapacity] = {};  // the line committed last
    int32_t eolIndex = 0;
    bool eolComboWasOpen = false;
    bool inputArmed = false;  // the last left press went to the input field
    bool sendPending = false;

    // The link that main owns and hands down; the window reads and writes on it.
    useSerial& monitorSerial;
};
