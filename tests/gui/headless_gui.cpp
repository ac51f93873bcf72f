/*
 * Drives the monitor window as a user would: input is queued on ImGuiIO, and a frame is then drawn
 * in which ImGui acts on it. While a frame is drawn, an item observer refills a map of widget
 * rectangles, and the click helpers aim from that map, or probe the open popup when an ID is not
 * in it. Text is read back by matching the vertices of a window's draw list with the font's
 * glyphs. The window lookups and the IDs built on them need a frame drawn first.
 */
#include "headless_gui.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "gui/host/key_chords.h"
#include "gui/widgets/layout_scale.h"
#include "gui/window/monitor_window.h"

namespace {

// The live object. The ImGui context, the item observer and the recording pointer are global, so
// two objects would overwrite each other's.
HeadlessGui* current = nullptr;
// Where recordItem writes, as the observer is called without an object. It is set only while
// frame() draws, and recordItem does not check it, so items must be submitted within frame().
std::map<ImGuiID, ImRect>* recording = nullptr;
// Bounds the scrolling in pointOn, so that an entry the wheel cannot bring into view does not keep
// it looping.
constexpr int kMostWheelNotches = 20;

// The modifier that a key is, or ImGuiKey_None.
ImGuiKey modifierOf(ImGuiKey key) {
    switch (key) {
        case ImGuiKey_LeftCtrl:
        case ImGuiKey_RightCtrl: return ImGuiMod_Ctrl;
        case ImGuiKey_LeftShift:
        case ImGuiKey_RightShift: return ImGuiMod_Shift;
        case ImGuiKey_LeftAlt:
        case ImGuiKey_RightAlt: return ImGuiMod_Alt;
        case ImGuiKey_LeftSuper:
        case ImGuiKey_RightSuper: return ImGuiMod_Super;
        default: return ImGuiKey_None;
    }
}

// ImGui keeps a window findable by name after it stops being submitted, so Active tells an open
// popup from a closed one.
ImGuiWindow* activeWindowNamed(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr && window->Active ? window : nullptr;
}

}  // namespace

HeadlessGui::HeadlessGui(MonitorState& state, float scale) : state_(state) {
    // Thrown before any global is touched, and the destructor does not run after it, so the first
    // object keeps its context.
    if (current != nullptr) throw std::logic_error("one HeadlessGui at a time");
    current = this;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // A fixed step: what ImGui times depends on the number of frames drawn, not on the machine's
    // speed.
    io.DeltaTime = 1.0f / 60.0f;
    useScale(scale);
    setItemObserver(&HeadlessGui::recordItem);
}

void HeadlessGui::useScale(float scale) {
    // The font, the font scale and the dark style, as the program has them at that scale.
    useLayoutScale(scale);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280 * scale, 720 * scale);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Asking for the pixels builds the font atlas if it is not built yet, which NewFrame needs;
    // the pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

HeadlessGui::~HeadlessGui() {
    setItemObserver(nullptr);
    // Comes before DestroyContext, since it also sets the font and style of the context.
    useLayoutScale(1.0f);
    ImGui::DestroyContext();
    current = nullptr;
}

void HeadlessGui::recordItem() {
    (*recording)[ImGui::GetItemID()] = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

// The map is emptied first, so drew() answers for this frame alone. The callback runs after
// Render, when the draw lists are complete and recording is off.
void HeadlessGui::frame() {
    items_.clear();
    recording = &items_;
    newFrameWithWholeKeyChords();
    drawMonitorWindow(state_);
    ImGui::Render();
    recording = nullptr;
    if (afterFrame_) afterFrame_();
}

void HeadlessGui::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

ImGuiID HeadlessGui::monitorId(const char* label) const {
    return monitorWindow()->GetID(label);
}

ImGuiID HeadlessGui::popupEntryId(const char* label) const {
    ImGuiWindow* popup = openPopup();
    if (popup == nullptr) throw std::logic_error("no popup is open");
    return popup->GetID(label);
}

ImGuiID HeadlessGui::comboEntryId(int index, const char* label) const {
    ImGuiWindow* popup = openPopup();
    if (popup == nullptr) throw std::logic_error("no popup is open");
    // Hashes in two steps, as ImGui does under PushID: the index seeded with the popup's ID, then
    // the label seeded with that result. Entries with equal labels so get different IDs.
    return ImHashStr(label, 0, popup->GetID(index));
}

bool HeadlessGui::drew(ImGuiID id) const {
    return items_.count(id) != 0;
}

ImVec2 HeadlessGui::pointOn(ImGuiID id) {
    ImGuiWindow* popup = openPopup();
    // An entry that the open popup has scrolled out of its view: the wheel brings it in, as
    // a user's would. (The popup opens with the chosen entry in the middle of its view.)
    for (int notch = 0; popup != nullptr && drew(id) && notch < kMostWheelNotches; ++notch) {
        const ImRect view = popup->InnerClipRect;
        const ImVec2 centre = items_.at(id).GetCenter();
        if (view.Contains(centre)) break;
        // A positive notch moves towards earlier entries, a negative one towards later ones. Each
        // scroll draws a frame and refills items_, so the centre is read afresh on every pass.
        scroll(view.GetCenter(), centre.y < view.Min.y ? 1.0f : -1.0f);
    }
    const auto item = items_.find(id);
    if (item != items_.end()) return item->second.GetCenter();
    if (popup == nullptr) throw std::logic_error("widget not drawn and no popup open");
    const float x = popup->Pos.x + popup->Size.x / 2;
    // Probes down the popup's middle in steps of two pixels, one frame each. The mouse stays on
    // the point found.
    for (float y = popup->Pos.y; y < popup->Pos.y + popup->Size.y; y += 2) {
        moveTo(ImVec2(x, y));
        if (GImGui->HoveredId == id) return ImVec2(x, y);
    }
    throw std::logic_error("widget not found in the popup");
}

void HeadlessGui::moveTo(ImVec2 point) {
    ImGui::GetIO().AddMousePosEvent(point.x, point.y);
    frame();
}

void HeadlessGui::press(int button) {
    ImGui::GetIO().AddMouseButtonEvent(button, true);
    frame();
}

void HeadlessGui::release(int button) {
    ImGui::GetIO().AddMouseButtonEvent(button, false);
    frame();
}

// Button down and button up get a frame each, after one that moves the mouse, so ImGui sees the
// hover, the press and the release in turn.
void HeadlessGui::clickAt(ImVec2 point) {
    moveTo(point);
    press();
    release();
    frame();
}

void HeadlessGui::click(ImGuiID id) {
    clickAt(pointOn(id));
}

void HeadlessGui::rightClickAt(ImVec2 point) {
    moveTo(point);
    press(1);
    release(1);
    frame();
}

void HeadlessGui::type(const std::string& text) {
    // Passed as a C string, so the text ends at its first NUL.
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    frame();
}

void HeadlessGui::keyEvent(ImGuiKey key, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiKey modifier = modifierOf(key);
    // ImGui takes Ctrl, Shift, Alt and Super in shortcuts from the ImGuiMod_ keys, so the left or
    // right key alone would not count as held.
    if (modifier != ImGuiKey_None) io.AddKeyEvent(modifier, down);
    io.AddKeyEvent(key, down);
}

void HeadlessGui::pressKey(ImGuiKey key) {
    keyEvent(key, true);
    frame();
    keyEvent(key, false);
    frame();
}

void HeadlessGui::pressWithCtrl(ImGuiKey key) {
    // Queued without a frame, so that Ctrl goes in ahead of the key for the same frame() call; it
    // comes up only after the key has.
    keyEvent(ImGuiKey_LeftCtrl, true);
    pressKey(key);
    keyEvent(ImGuiKey_LeftCtrl, false);
    frame();
}

void HeadlessGui::scroll(ImVec2 point, float wheel) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(point.x, point.y);
    io.AddMouseWheelEvent(0, wheel);
    frame();
}

ImGuiWindow* HeadlessGui::monitorWindow() const {
    return ImGui::FindWindowByName("##Monitor");
}

ImGuiWindow* HeadlessGui::historyWindow() const {
    for (ImGuiWindow* window : GImGui->Windows) {
        // ImGui names a child window after its parent, a slash and its own label, followed by an
        // ID, hence the search for a part of the name.
        if (window->ParentWindow == monitorWindow() && std::string(window->Name).find("/##History") != std::string::npos)
            return window;
    }
    return nullptr;
}

ImGuiWindow* HeadlessGui::openPopup() const {
    return activeWindowNamed("##Combo_00");
}

ImGuiWindow* HeadlessGui::topPopup() const {
    const ImVector<ImGuiPopupData>& open = GImGui->OpenPopupStack;
    // A popup's Window is null between OpenPopup and its first Begin, and the stack can still hold
    // one that is no longer submitted.
    if (open.empty() || open.back().Window == nullptr || !open.back().Window->Active) return nullptr;
    return open.back().Window;
}

ImGuiWindow* HeadlessGui::tooltip() const {
    return activeWindowNamed("##Tooltip_00");
}

std::string HeadlessGui::glyphsDrawnBy(const ImGuiWindow* window) const {
    std::string glyphs;
    for (const std::string& row : glyphRowsDrawnBy(window)) glyphs += row;
    return glyphs;
}

// A glyph is a quad whose first corner carries the glyph's top-left texture
// coordinates and whose third the bottom-right ones.
std::vector<std::string> HeadlessGui::glyphRowsDrawnBy(const ImGuiWindow* window, ImU32 colour) const {
    std::vector<std::string> rows;
    float rowTop = 0;
    for (const DrawnGlyph& glyph : glyphsWithColours(window)) {
        if (colour != 0 && glyph.colour != colour) continue;
        // A top more than half a pixel from the previous kept glyph's starts a row: tops of 10,
        // 10.2 and 26 give two rows.
        if (rows.empty() || std::fabs(glyph.top - rowTop) > 0.5f) rows.emplace_back();
        rowTop = glyph.top;
        rows.back() += glyph.text;
    }
    return rows;
}

std::vector<HeadlessGui::DrawnGlyph> HeadlessGui::glyphsWithColours(const ImGuiWindow* window) const {
    // Exact float keys work because ImGui copies a glyph's texture coordinates unchanged into its
    // vertices.
    std::map<std::pair<float, float>, const ImFontGlyph*> byCorner;
    for (const ImFontGlyph& glyph : ImGui::GetIO().Fonts->Fonts[0]->Glyphs) {
        if (glyph.Visible) byCorner[{glyph.U0, glyph.V0}] = &glyph;
    }
    std::vector<DrawnGlyph> glyphs;
    if (window == nullptr) return glyphs;
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    for (int at = 0; at + 2 < vertices.Size; ++at) {
        const auto found = byCorner.find({vertices[at].uv.x, vertices[at].uv.y});
        if (found == byCorner.end()) continue;
        const ImFontGlyph& glyph = *found->second;
        if (vertices[at + 2].uv.x != glyph.U1 || vertices[at + 2].uv.y != glyph.V1) continue;
        // The line's top: the quad's top less the glyph's offset, at the scale drawn.
        const float scale = (vertices[at + 2].pos.y - vertices[at].pos.y) / (glyph.Y1 - glyph.Y0);
        const float top = vertices[at].pos.y - glyph.Y0 * scale;
        char utf8[5];
        glyphs.push_back(DrawnGlyph{ImTextCharToUtf8(utf8, glyph.Codepoint), vertices[at].col, top});
        // With the loop's own step this passes the quad's four vertices; vertices that match no
        // glyph are passed one by one.
        at += 3;
    }
    return glyphs;
}
