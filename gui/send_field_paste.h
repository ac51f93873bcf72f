// Pasting into the send field. Dear ImGui drops a paste whole, and silently, when it
// does not fit the field; the send field keeps as much of it as fits instead.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>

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
class FittingPaste {
public:
    explicit FittingPaste(ImGuiIO& io);
    ~FittingPaste();
    FittingPaste(const FittingPaste&) = delete;
    FittingPaste& operator=(const FittingPaste&) = delete;

private:
    static const char* clipboardText(void* self);
    static void setClipboardText(void* self, const char* text);

    ImGuiIO& io_;
    const char* (*getText_)(void* userData);
    void (*setText_)(void* userData, const char* text);
    void* userData_;
    std::string fitting_;  // what the last read gave, kept for Dear ImGui to read
};
