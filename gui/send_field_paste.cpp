#include "gui/send_field_paste.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "text/utf8_text.h"

namespace {

// With 16-bit characters (Debian's build) a field holds nothing above U+FFFF.
constexpr bool kFieldHoldsFourByteCharacters = IM_UNICODE_CODEPOINT_MAX > 0xFFFF;
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// The free bytes of the field being edited, counting its selection, or -1 when no
// text field is being edited.
long roomInActiveField() {
    const ImGuiInputTextState* field = ImGui::GetInputTextState(GImGui->ActiveId);
    if (field == nullptr) return -1;
    const int from = std::min({field->Stb.select_start, field->Stb.select_end, field->CurLenW});
    const int to = std::min(std::max(field->Stb.select_start, field->Stb.select_end), field->CurLenW);
    const int selected = ImTextCountUtf8BytesFromStr(field->TextW.Data + from, field->TextW.Data + to);
    return std::max(0L, static_cast<long>(field->BufCapacityA) - 1 - field->CurLenA + selected);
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
            character.assign(clipboard + at, length);
        }
        at += length == 0 ? 1 : length;
        if (kept.size() + character.size() > room) break;
        kept += character;
    }
    return kept;
}

FittingPaste::FittingPaste(ImGuiIO& io)
    : io_(io), getText_(io.GetClipboardTextFn), setText_(io.SetClipboardTextFn), userData_(io.ClipboardUserData) {
    io_.GetClipboardTextFn = &FittingPaste::clipboardText;
    io_.SetClipboardTextFn = &FittingPaste::setClipboardText;
    io_.ClipboardUserData = this;
}

FittingPaste::~FittingPaste() {
    io_.GetClipboardTextFn = getText_;
    io_.SetClipboardTextFn = setText_;
    io_.ClipboardUserData = userData_;
}

const char* FittingPaste::clipboardText(void* self) {
    FittingPaste& paste = *static_cast<FittingPaste*>(self);
    const char* text = paste.getText_ != nullptr ? paste.getText_(paste.userData_) : nullptr;
    const long room = roomInActiveField();
    if (text == nullptr || room < 0) return text;
    paste.fitting_ = pasteThatFits(text, static_cast<size_t>(room));
    return paste.fitting_.c_str();
}

void FittingPaste::setClipboardText(void* self, const char* text) {
    const FittingPaste& paste = *static_cast<const FittingPaste*>(self);
    if (paste.setText_ != nullptr) paste.setText_(paste.userData_, text);
}
