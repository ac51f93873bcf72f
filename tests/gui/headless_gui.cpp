#include "headless_gui.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "gui/layout_scale.h"
#include "gui/monitor_window.h"

namespace {

HeadlessGui* current = nullptr;
std::map<ImGuiID, ImRect>* recording = nullptr;
// Dear ImGui reads keys through a map into KeysDown; each key gets its own slot.
int keySlot(ImGuiKey key) {
    return static_cast<int>(key) + 1;
}

ImGuiWindow* activeWindowNamed(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr && window->Active ? window : nullptr;
}

}  // namespace

HeadlessGui::HeadlessGui(MonitorState& state, float scale) : state_(state) {
    if (current != nullptr) throw std::logic_error("one HeadlessGui at a time");
    current = this;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DeltaTime = 1.0f / 60.0f;
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = keySlot(key);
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
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

HeadlessGui::~HeadlessGui() {
    setItemObserver(nullptr);
    useLayoutScale(1.0f);
    ImGui::DestroyContext();
    current = nullptr;
}

void HeadlessGui::recordItem() {
    (*recording)[ImGui::GetItemID()] = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

void HeadlessGui::frame() {
    items_.clear();
    recording = &items_;
    ImGui::NewFrame();
    drawMonitorWindow(state_);
    ImGui::Render();
    recording = nullptr;
}

void HeadlessGui::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

ImGuiID HeadlessGui::monitorId(const char* label) const {
    return monitorWindow()->GetIDNoKeepAlive(label);
}

ImGuiID HeadlessGui::popupEntryId(const char* label) const {
    ImGuiWindow* popup = openPopup();
    if (popup == nullptr) throw std::logic_error("no popup is open");
    return popup->GetIDNoKeepAlive(label);
}

ImGuiID HeadlessGui::comboEntryId(int index, const char* label) const {
    ImGuiWindow* popup = openPopup();
    if (popup == nullptr) throw std::logic_error("no popup is open");
    return ImHashStr(label, 0, popup->GetIDNoKeepAlive(index));
}

bool HeadlessGui::drew(ImGuiID id) const {
    return items_.count(id) != 0;
}

ImVec2 HeadlessGui::pointOn(ImGuiID id) {
    const auto item = items_.find(id);
    if (item != items_.end()) return item->second.GetCenter();
    ImGuiWindow* popup = openPopup();
    if (popup == nullptr) throw std::logic_error("widget not drawn and no popup open");
    const float x = popup->Pos.x + popup->Size.x / 2;
    for (float y = popup->Pos.y; y < popup->Pos.y + popup->Size.y; y += 2) {
        moveTo(ImVec2(x, y));
        if (GImGui->HoveredId == id) return ImVec2(x, y);
    }
    throw std::logic_error("widget not found in the popup");
}

void HeadlessGui::moveTo(ImVec2 point) {
    ImGui::GetIO().MousePos = point;
    frame();
}

void HeadlessGui::press(int button) {
    ImGui::GetIO().MouseDown[button] = true;
    frame();
}

void HeadlessGui::release(int button) {
    ImGui::GetIO().MouseDown[button] = false;
    frame();
}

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
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    frame();
}

void HeadlessGui::pressKey(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[keySlot(key)] = true;
    frame();
    io.KeysDown[keySlot(key)] = false;
    frame();
}

void HeadlessGui::scroll(ImVec2 point, float wheel) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = point;
    io.MouseWheel = wheel;
    frame();
    io.MouseWheel = 0;
}

ImGuiWindow* HeadlessGui::monitorWindow() const {
    return ImGui::FindWindowByName("##Monitor");
}

ImGuiWindow* HeadlessGui::historyWindow() const {
    for (ImGuiWindow* window : GImGui->Windows) {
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
std::vector<std::string> HeadlessGui::glyphRowsDrawnBy(const ImGuiWindow* window) const {
    std::map<std::pair<float, float>, const ImFontGlyph*> byCorner;
    for (const ImFontGlyph& glyph : ImGui::GetIO().Fonts->Fonts[0]->Glyphs) {
        if (glyph.Visible) byCorner[{glyph.U0, glyph.V0}] = &glyph;
    }
    std::vector<std::string> rows;
    if (window == nullptr) return rows;
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    float rowTop = 0;
    for (int at = 0; at + 2 < vertices.Size; ++at) {
        const auto found = byCorner.find({vertices[at].uv.x, vertices[at].uv.y});
        if (found == byCorner.end()) continue;
        const ImFontGlyph& glyph = *found->second;
        if (vertices[at + 2].uv.x != glyph.U1 || vertices[at + 2].uv.y != glyph.V1) continue;
        // The line's top: the quad's top less the glyph's offset, at the scale drawn.
        const float scale = (vertices[at + 2].pos.y - vertices[at].pos.y) / (glyph.Y1 - glyph.Y0);
        const float top = vertices[at].pos.y - glyph.Y0 * scale;
        if (rows.empty() || std::fabs(top - rowTop) > 0.5f) rows.emplace_back();
        rowTop = top;
        char utf8[5];
        rows.back() += ImTextCharToUtf8(utf8, glyph.Codepoint);
        at += 3;
    }
    return rows;
}
