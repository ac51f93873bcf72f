// Pasting into the send field. Dear ImGui drops a paste whole, and silently, when it
// does not fit the field; the send field says so instead. A
// single-line field would also drop the line breaks of a paste and run its lines into
// one; the send field takes them as typed lines instead (pasted_lines.h).
#pragma once

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <string>

#include "gui/window/pasted_lines.h"

// What a paste of clipboard into a single-line field with room bytes left puts in:
// the characters the field takes, as UTF-8, as far as they fit, never part of one.
// The field takes no control character (0x00-0x1F); a byte that is not part of valid
// UTF-8, and a character the build's 16-bit characters cannot hold, come as U+FFFD.
// Every character is then one that the field stores exactly as given, so that the
// text fits to the byte.
std::string pasteThatFits(const char* clipboard, size_t room);

// While it lives, Dear ImGui's clipboard reads give the clipboard text cut by
// pasteThatFits to the room left in the text field being edited (its free bytes and
// those of its selection, which the paste replaces). Made just before the send
// field's InputText call; writes to the clipboard pass through unchanged.
// When lines are taken (as Enter would send them), a paste with line breaks puts
// nothing into the field: splitPaste makes it lines, with endOfLine, for takeLines.
// A paste without line breaks that does not fit puts nothing in either: it is refused,
// with one console line, unless lines are taken and it is hex for "Send as hex"
// (sendsHex): then it is one line for takeLines, sent whole.
class FittingPaste {
public:
    FittingPaste(ImGuiIO& io, bool takesLines, const std::string& endOfLine, bool sendsHex = false);
    ~FittingPaste();
    FittingPaste(const FittingPaste&) = delete;
    FittingPaste& operator=(const FittingPaste&) = delete;

    // After the field's InputText call: the lines of a paste it took, if any. The field
    // is then left as Enter leaves it, without the keyboard, so that its text can be set.
    std::optional<PastedLines> takeLines();

private:
    static const char* clipboardText(void* self);
    static void setClipboardText(void* self, const char* text);
    void takeAsLines(const PastedLines& lines, ImGuiID field);

    ImGuiIO& io_;
    const char* (*getText_)(void* userData);
    void (*setText_)(void* userData, const char* text);
    void* userData_;
    bool takesLines_;
    bool sendsHex_;
    std::string endOfLine_;
    std::string fitting_;  // what the last read gave, kept for Dear ImGui to read
    std::optional<PastedLines> lines_;
    ImGuiID linesField_ = 0;  // the field that took them
};
