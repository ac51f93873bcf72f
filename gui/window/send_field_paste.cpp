/*
 * Stands between Dear ImGui and the clipboard while a text field is drawn, and decides what a
 * paste puts into it. The constructor swaps in its own clipboard handlers and the destructor puts
 * the former ones back. In between, a paste inside InputText calls clipboardText, which returns
 * text that fits, or returns empty text and either keeps the paste in lines_ or writes a refusal.
 * takeLines then hands over lines_, so it has to be called after InputText and before the object
 * ends.
 */
#include "gui/window/send_field_paste.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <utility>

#include "gui/window/hex_send.h"
#include "serial/link/console_line.h"
#include "text/utf8_text.h"

namespace {

// With 16-bit characters (Debian's build) a field holds nothing above U+FFFF.
constexpr bool kFieldHoldsFourByteCharacters = IM_UNICODE_CODEPOINT_MAX > 0xFFFF;
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// The field being edited, or null.
const ImGuiInputTextState* activeField() { return ImGui::GetInputTextState(GImGui->ActiveId); }

// Where the field's selection starts and ends, in its characters; both at the cursor
// when nothing is selected.
std::pair<int, int> selectionOf(const ImGuiInputTextState& field) {
    if (!field.HasSelection()) {
        const int at = std::min(field.Stb.cursor, field.CurLenW);
        return {at, at};
    }
    // A selection made backwards has its start after its end, and both may lie past the text.
    // Start 7 and end 3 in a text of 5 characters give 3 and 5.
    const int from = std::min({field.Stb.select_start, field.Stb.select_end, field.CurLenW});
    const int to = std::min(std::max(field.Stb.select_start, field.Stb.select_end), field.CurLenW);
    return {from, to};
}

// The free bytes of the field, counting its selection.
size_t roomIn(const ImGuiInputTextState& field) {
    const auto [from, to] = selectionOf(field);
    const int selected = ImTextCountUtf8BytesFromStr(field.TextW.Data + from, field.TextW.Data + to);
    // One byte is kept for the terminator. A capacity of 1022 with 1000 bytes of text, 10 of them
    // selected, leaves 1022 - 1 - 1000 + 10 = 31.
    return static_cast<size_t>(std::max(0, field.BufCapacityA - 1 - field.CurLenA + selected));
}

std::string utf8Of(const ImWchar* from, const ImWchar* to) {
    std::string text(static_cast<size_t>(ImTextCountUtf8BytesFromStr(from, to)), '\0');
    // The size passed is one larger because the conversion also writes a terminator, which lands
    // on the string's own.
    ImTextStrToUtf8(text.data(), static_cast<int>(text.size()) + 1, from, to);
    return text;
}

PastedLines linesOf(const char* text, const ImGuiInputTextState& field, const std::string& endOfLine) {
    const auto [from, to] = selectionOf(field);
    const ImWchar* chars = field.TextW.Data;
    // The selected text is left out of both parts, since the paste replaces it.
    return splitPaste(utf8Of(chars, chars + from), text, utf8Of(chars + to, chars + field.CurLenW), endOfLine,
                      static_cast<size_t>(std::max(0, field.BufCapacityA - 1)));
}

}  // namespace

std::string pasteThatFits(const char* clipboard, size_t room) {
    std::string kept;
    const size_t size = std::strlen(clipboard);
    for (size_t at = 0; at < size;) {
        const size_t length = utf8SequenceLength(clipboard + at, size - at);
        std::string character;
        if (length == 0 || (length == 4 && !kFieldHoldsFourByteCharacters)) {
            character = kReplacementCharacter;
        } else if (length > 1 || static_cast<unsigned char>(clipboard[at]) >= 0x20) {
            // A control character matches neither branch, so it stays empty and is skipped.
            character.assign(clipboard + at, length);
        }
        // An invalid byte has length 0 and must still advance by one, or the loop would never end.
        at += length == 0 ? 1 : length;
        // Stops at the first character that does not fit, so that no later, shorter one is joined
        // on after a gap.
        if (kept.size() + character.size() > room) break;
        kept += character;
    }
    return kept;
}

FittingPaste::FittingPaste(ImGuiIO& io, bool takesLines, const std::string& endOfLine, bool sendsHex)
    : io_(io),
      getText_(io.GetClipboardTextFn),
      setText_(io.SetClipboardTextFn),
      userData_(io.ClipboardUserData),
      takesLines_(takesLines),
      sendsHex_(sendsHex),
      endOfLine_(endOfLine) {
    io_.GetClipboardTextFn = &FittingPaste::clipboardText;
    io_.SetClipboardTextFn = &FittingPaste::setClipboardText;
    // The static handlers find this object through the user data, so it must stay at one address
    // while installed.
    io_.ClipboardUserData = this;
}

FittingPaste::~FittingPaste() {
    io_.GetClipboardTextFn = getText_;
    io_.SetClipboardTextFn = setText_;
    io_.ClipboardUserData = userData_;
}

void FittingPaste::takeAsLines(const PastedLines& lines, ImGuiID field) {
    lines_ = lines;
    linesField_ = field;
}

std::optional<PastedLines> FittingPaste::takeLines() {
    // Another field that has become active since the paste keeps the keyboard.
    if (lines_ && ImGui::GetActiveID() == linesField_) ImGui::ClearActiveID();
    return std::exchange(lines_, std::nullopt);
}

const char* FittingPaste::clipboardText(void* self) {
    FittingPaste& paste = *static_cast<FittingPaste*>(self);
    // The former handler gets its own user data, not this object.
    const char* text = paste.getText_ != nullptr ? paste.getText_(paste.userData_) : nullptr;
    const ImGuiInputTextState* field = activeField();
    if (text == nullptr || field == nullptr) return text;
    paste.fitting_.clear();
    if (paste.takesLines_ && hasLineBreak(text)) {
        paste.takeAsLines(linesOf(text, *field, paste.endOfLine_), field->ID);
        return paste.fitting_.c_str();
    }
    // An invalid byte grows to the three bytes of U+FFFD, so three times the length is room enough
    // to cut nothing here.
    const std::string whole = pasteThatFits(text, std::strlen(text) * 3);
    const size_t room = roomIn(*field);
    if (whole.size() <= room) {
        paste.fitting_ = whole;
    } else if (paste.takesLines_ && paste.sendsHex_ && parseHexText(whole).valid) {
        // Hex too long for the field is sent as Enter would send it; the field stays.
        PastedLines lines;
        lines.sends.push_back(whole + paste.endOfLine_);
        // The selection stays in the text, as this paste replaces nothing.
        lines.field = utf8Of(field->TextW.Data, field->TextW.Data + field->CurLenW);
        lines.longLines = 1;
        paste.takeAsLines(lines, field->ID);
    } else {
        const size_t capacity = static_cast<size_t>(std::max(0, field->BufCapacityA - 1));
        // The first number is the length the field would need: with capacity 1021 and room 31, a
        // paste of 50 bytes needs 50 + 1021 - 31 = 1040.
        consoleLine(std::cout, pasteRefusedLine(whole.size() + capacity - room, capacity));
    }
    return paste.fitting_.c_str();
}

void FittingPaste::setClipboardText(void* self, const char* text) {
    const FittingPaste& paste = *static_cast<const FittingPaste*>(self);
    if (paste.setText_ != nullptr) paste.setText_(paste.userData_, text);
}
