/*
 * Lays out the whole window anew in each build from one MonitorState: the connection controls, the
 * plot if it is on, the history panel, then the send row. The widgets report presses to helpers
 * that take the same state, so a helper called early in a build settles what the later ones see.
 * Received bytes are taken between the history panel and the send row, and a committed line is
 * written at the very end of that row. Where the backgrounds have been filled beforehand, the
 * window and its panels are drawn transparent but still report the areas they cover.
 */
#include "gui/window/monitor_window.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

#include "gui/drawing/background_fill.h"
#include "gui/window/capture_controls.h"
#include "gui/window/connection_controls.h"
#include "gui/window/context_menus.h"
#include "gui/window/network_ports.h"
#include "gui/window/plot_controls.h"
#include "gui/widgets/display_text.h"
#include "gui/views/full_history_keys.h"
#include "gui/views/full_history_view.h"
#include "gui/window/hex_view.h"
#include "gui/views/plot_panel_view.h"
#include "gui/widgets/layout_scale.h"
#include "gui/window/receive_history.h"
#include "gui/widgets/same_line_spacer.h"
#include "gui/window/file_send.h"
#include "gui/window/remembered_choices.h"
#include "gui/window/send_field_keys.h"
#include "gui/window/send_field_paste.h"
#include "gui/window/send_line.h"
#include "gui/window/send_progress.h"
#include "gui/window/start_port.h"
#include "gui/host/use_imgui.h"
#include "serial/ports/port_list.h"

namespace {

constexpr ImGuiWindowFlags kMonitorWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
// The bits are 1 + 2 + 4 + 8 + 32 + 256 = 303; a changed flag, or an ImGui whose flags have other
// values, stops the build here.
static_assert(kMonitorWindowFlags == 303, "the window's flags");

// This size and the widths below are unscaled: each goes through scaled() where it is used.
const ImVec2 kMonitorWindowSize(1280, 720);
constexpr float kPortComboWidth = 362;
constexpr float kBaudComboWidth = 140;
constexpr float kInputFieldWidth = 800;
constexpr float kEolComboWidth = 260;
constexpr float kSendButtonWidth = 84;
// The "##" keeps the label off the screen while ImGui still makes the field's ID from it. The
// input field and noteFieldReplaced must be given the same label.
constexpr const char* kSendFieldLabel = "##KeyboardInput";
constexpr const char* kInputTooltip = "Press ENTER to send the text over serial";

// A background that a fill has painted already is drawn transparent: not at all.
const ImVec4 kPaintedBackground(0, 0, 0, 0);

// Where the combo would draw its preview, as BeginCombo lays it out.
void drawPortBoxFallback(const std::string& text, float width) {
    if (text.empty()) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The rectangle is that of the item submitted last, so this function has to run before
    // anything else is submitted after the combo.
    const ImVec2 from = ImGui::GetItemRectMin();
    const float height = ImGui::GetFrameHeight();
    const ImVec2 textFrom(from.x + style.FramePadding.x, from.y + style.FramePadding.y);
    // The text stops one frame height short of the right edge, where the combo has its square
    // arrow button: at a width of 362 and a height of 19 it is cut 343 pixels from the left edge.
    const ImVec2 clipTo(from.x + width - height, from.y + height);
    ImGui::RenderTextClipped(textFrom, clipTo, text.c_str(), nullptr, nullptr);
}

void drawPortCombo(MonitorState& state) {
    ImGui::SetNextItemWidth(scaled(kPortComboWidth));
    PortGetterData getterData{&com_ports_list, &state};
    // Combo writes the new index into selectedPort before it returns, so the old one is kept here
    // for the entry that is not a port and must leave the choice as it was.
    const int32_t previous = state.selectedPort;
    const bool chosen = ImGui::Combo("COM Port", &state.selectedPort, portItemGetter, &getterData,
                                     static_cast<int>(com_ports_list.size()), portPopupRows(com_ports_list.size()));
    noteItem();
    // The order matters: the entry that opens the URL field puts the old choice back and is not
    // noted as a port; any other entry is.
    if (chosen && !openNetworkFieldIfChosen(state, previous)) notePortChosen(state);
    if (ImGui::IsItemHovered(0) && ImGui::IsItemActivated()) armPortLog(state);
    drawPortBoxFallback(portBoxFallback(state), scaled(kPortComboWidth));
}

void drawBaudCombo(MonitorState& state) {
    ImGui::SetNextItemWidth(scaled(kBaudComboWidth));
    const bool open = ImGui::BeginCombo("BAUD Rate", std::to_string(state.baudRate).c_str(), 0);
    noteItem();
    // Told of the closed popup too, hence before the return below. EndCombo may follow only a
    // BeginCombo that returned true.
    noteBaudPopup(state, open);
    if (!open) return;
    for (const int32_t rate : kBaudRates) {
        const bool current = rate == state.baudRate;
        if (ImGui::Selectable(std::to_string(rate).c_str(), current, 0, ImVec2(0, 0))) {
            chooseBaud(state, rate);
            notePortRate(state);
        }
        noteItem();
        if (current) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

void drawTopRow(MonitorState& state) {
    if (ImGui::Button("Refresh List", ImVec2(0, 0))) pressRefresh(state);
    noteItem();
    sameLineSpacer(scaled(5));
    drawPortCombo(state);
    sameLineSpacer(scaled(20));
    drawBaudCombo(state);
    sameLineSpacer(scaled(5));
    if (ImGui::Button("Connect", ImVec2(0, 0))) {
        pressConnect(state);
        notePortRate(state);
    }
    noteItem();
    ImGui::SameLine();
    if (ImGui::Button("Disconnect", ImVec2(0, 0))) pressDisconnect(state);
    noteItem();
}

// The text lies on two layers of the frame colour, the child's own background and a
// rectangle over it: the dark style's frame colour is translucent.
// The second layer, over the child's own; the area it covers.
ImRect drawPanelLayer() {
    const ImVec2 from = ImGui::GetWindowPos();
    // Between BeginChild and EndChild the current window is the child, so this is the panel's area
    // and not the whole window's. It is returned even when nothing is painted, because the callers
    // report it.
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 to(from.x + size.x, from.y + size.y);
    if (!backgroundsFilled()) {
        ImGui::GetWindowDrawList()->AddRectFilled(from, to, ImGui::GetColorU32(ImGuiCol_ChildBg), 0.0f, 0);
    }
    return ImRect(from, to);
}

void pushPanelColour() {
    // To be called before BeginChild, which draws the child's background, and undone by the caller
    // with one PopStyleColor. drawPanelLayer reads the same ChildBg colour, so the push has to
    // last until it has run.
    const ImVec4 frameColour = ImGui::GetStyle().Colors[ImGuiCol_FrameBg];
    ImGui::PushStyleColor(ImGuiCol_ChildBg, backgroundsFilled() ? kPaintedBackground : frameColour);
}

void drawHistoryText(MonitorState& state) {
    const ImRect area = drawPanelLayer();
    noteHistoryBackground(area.Min, area.Max);
    if (state.fullHistory.on) {
        const FullHistoryFrame frame{state.showTimestamps, state.hexView};
        // A search still counting asks for the next frame, as new text does.
        if (drawFullHistory(state.fullHistory, state.historyStore, frame)) ++state.historyRevision;
        // The two flags serve the scrolling of the text and hex views; cleared here, neither is
        // left over from the time the full history was shown.
        state.viewSwitched = false;
        state.historyViewBehind = false;
        return;
    }
    if (state.hexView) {
        drawHexView(state);
    } else {
        // The text goes through "%s" because received bytes may hold percent signs, which would
        // otherwise be read as formats.
        ImGui::TextWrapped("%s", displayText(historyShownText(state).c_str()).c_str());
    }
    // At the end the view follows new text; scrolled up, it stays where the user left it.
    const bool following = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() || state.viewSwitched;
    // The scroll range compared above was fixed when the child began, from the content of the
    // build before, so rows added in this build do not make a view at its end look scrolled up.
    // The new scroll position takes effect when the child next begins.
    if (following) ImGui::SetScrollHereY(1.0f);
    state.viewSwitched = false;
    const ImGuiWindow* panel = ImGui::GetCurrentWindow();
    // Truncated as ImGui truncates ContentSize, which still holds the height of the build before.
    // If 400 pixels were laid out now and ContentSize says 383, a following view is behind by the
    // difference.
    const float laidOut = IM_TRUNC(panel->DC.CursorMaxPos.y - panel->DC.CursorStartPos.y);
    state.historyViewBehind = following && laidOut != panel->ContentSize.y;
}

// The plot above the text, with the history's menu on a right click in it too. It lies
// on the text's colour: software GL then paints it with the text's, nearly for free.
void drawPlotAbove(MonitorState& state) {
    // The row kept free is the one with "Clear" and the send line, as in drawHistoryPanel. With
    // 600 pixels left and a row of 23, area is 577 and the plot gets 0.55 of it, about 317.
    const float area = ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing();
    pushPanelColour();
    ImGui::BeginChild("##Plot", ImVec2(0, plotHeight(area)), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Comes before the plot is drawn, since what enters the draw list later lies on top.
    const ImRect panel = drawPanelLayer();
    notePlotBackground(panel.Min, panel.Max);
    drawPlotPanel(state.plot);
    drawHistoryMenu(state);
    ImGui::EndChild();
    noteItem();
    ImGui::PopStyleColor(1);
}

void drawHistoryPanel(MonitorState& state) {
    // The plot takes its height first; the history child then fills what remains above the last
    // row.
    if (state.plot.on) drawPlotAbove(state);
    pushPanelColour();
    // The full-history view scrolls by rows of its own, from the child's top.
    if (state.fullHistory.on) ImGui::SetNextWindowScroll(ImVec2(0, 0));
    // The full-history view gets neither a scrollbar nor wheel scrolling from ImGui, which would
    // move the child under the rows that the view places itself.
    const ImGuiWindowFlags flags = state.fullHistory.on ? ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse
                                                        : ImGuiWindowFlags_HorizontalScrollbar;
    // A negative height means all that is left except this much: one row stays free at the bottom.
    ImGui::BeginChild("##History", ImVec2(0, -ImGui::GetFrameHeightWithSpacing()), ImGuiChildFlags_None, flags);
    drawHistoryText(state);
    drawHistoryMenu(state);
    ImGui::EndChild();
    noteItem();
    ImGui::PopStyleColor(1);
    if (ImGui::Button("Clear", ImVec2(0, 0))) pressClear(state);
    noteItem();
    // Keeps the line open: the send row, drawn later by drawMonitorWindow, goes on behind "Clear".
    sameLineSpacer(scaled(10));
}

void drawInputField(MonitorState& state) {
    ImGui::SetNextItemWidth(scaled(kInputFieldWidth));
    // Given the IO before InputText runs and asked for its lines after it, so it has to live
    // across that call.
    FittingPaste paste(ImGui::GetIO(), state.inputArmed, pastedLineEnd(state), state.sendAsHex);
    const bool enterPressed = ImGui::InputText(kSendFieldLabel, state.inputText, kInputFieldCapacity,
                                               sendFieldFlags(state), sendFieldCallback, &state);
    noteItem();
    // Enter alone is not enough: the last left press must have gone to the field as well.
    if (enterPressed && state.inputArmed) {
        commitByEnter(state);
        state.refocusField = true;
    }
    if (const std::optional<PastedLines> lines = paste.takeLines()) {
        sendPastedLines(state, *lines);
        state.refocusField = true;
    }
    // Comes after the Enter test, so a press in this build cannot count for that test.
    // IsItemClicked still speaks of the field, the last item submitted.
    noteInputPress(state, ImGui::IsItemClicked(0), ImGui::IsMouseClicked(0, false));
    // Reads what the branches above may have set, so a send is followed up in the same build.
    refocusFieldAfterSend(state);
    const bool fieldHovered = ImGui::IsItemHovered(0);
    if (fieldHovered) ImGui::SetTooltip("%s", kInputTooltip);
    drawSendFieldMenu(state, fieldHovered);
}

void drawEolCombo(MonitorState& state) {
    ImGui::SetNextItemWidth(scaled(kEolComboWidth));
    // eolIndex is used unchecked and has to stay from 0 to kEolCount - 1.
    const bool open = ImGui::BeginCombo("##EndOfLine", kEolNames[state.eolIndex], 0);
    noteItem();
    noteEolPopup(state, open);
    if (!open) return;
    for (int32_t index = 0; index < kEolCount; ++index) {
        const bool current = index == state.eolIndex;
        if (ImGui::Selectable(kEolNames[index], current, 0, ImVec2(0, 0))) chooseEol(state, index);
        noteItem();
        if (current) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

// While a send is under way (a file, or lines the port is slow to take), its progress
// stands where the input field is.
void drawInputOrProgress(MonitorState& state) {
    // Asked once, so that the choice between field and bar, the fraction and the text agree with
    // each other.
    const SendProgress progress = state.monitorSerial.sendProgress();
    if (!sendBarShown(progress)) {
        drawInputField(state);
        return;
    }
    noteFieldReplaced(state, kSendFieldLabel);
    ImGui::ProgressBar(sendFraction(progress), ImVec2(scaled(kInputFieldWidth), 0), sendProgressText(progress).c_str());
    noteItem();
    if (ImGui::IsItemHovered(0)) ImGui::SetTooltip("%s", kSendBarTooltip);
    // An Escape pressed while a popup is open is meant for the popup and is not passed on to the
    // send. Without key repeat, holding the key counts once.
    const bool popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    noteSendEscape(state, !popupOpen && ImGui::IsKeyPressed(ImGuiKey_Escape, false));
}

void drawSendRow(MonitorState& state) {
    // Comes before the progress is asked for, so a send started here can already show its bar.
    sendDroppedFiles(state);
    ImGui::SameLine();
    drawInputOrProgress(state);
    drawSendFileField(state);
    drawNetworkPortField(state);
    ImGui::SameLine();
    drawEolCombo(state);
    ImGui::SameLine();
    if (ImGui::Button("Send", ImVec2(scaled(kSendButtonWidth), 0))) {
        commitBySend(state);
        state.refocusField = true;
    }
    noteItem();
    // Last in the row: a line committed by Enter or "Send" above need not wait for another frame.
    writePendingLine(state);
}

}  // namespace

void drawMonitorWindow(MonitorState& state) {
    // Begin paints the window's background, so the colour is pushed before it and popped right
    // after, before the popups and other windows are drawn. backgroundsFilled() must give the same
    // answer both times, or push and pop do not match.
    if (backgroundsFilled()) ImGui::PushStyleColor(ImGuiCol_WindowBg, kPaintedBackground);
    ImGui::Begin("##Monitor", nullptr, kMonitorWindowFlags);
    if (backgroundsFilled()) ImGui::PopStyleColor(1);
    // Read before the calls below set them, so the area noted is the one Begin has just used.
    const ImVec2 windowFrom = ImGui::GetWindowPos();
    const ImVec2 windowSize = ImGui::GetWindowSize();
    noteWindowBackground(windowFrom, ImVec2(windowFrom.x + windowSize.x, windowFrom.y + windowSize.y));
    // Condition 0 applies the call every time, so the window follows whatever scaled() gives now.
    ImGui::SetWindowPos(ImVec2(0, 0), 0);
    ImGui::SetWindowSize(scaled(kMonitorWindowSize), 0);
    // The list has to exist before a port is chosen in it. While refreshPending is set, the port
    // named at start is not tried.
    if (state.refreshPending) {
        firstFrameRefresh(state);
        chooseRememberedPort(state);
    } else if (!state.secondBuild) {
        // Not in the listing frame's second build: that frame is shown first.
        connectStartPort(state);
    }
    // Before the panel is drawn, so the find bar can show in this same build.
    if (findChordPressed()) openFindBar(state);
    drawTopRow(state);
    drawHistoryPanel(state);
    // After the panel: the text and the store do not change while they are laid out, and what
    // arrives here is drawn by the next build.
    receiveStep(state);
    drawSendRow(state);
    ImGui::End();
}

void UseImGUI::Update() {
    drawMonitorWindow(state_);
}
