#include "gui/views/find_bar_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstring>
#include <string>

#include "gui/widgets/item_observer.h"

namespace {

constexpr auto kSearchTimePerFrame = std::chrono::milliseconds(4);
constexpr float kFieldWidthShare = 0.4f;

// The bar's query as the search takes it.
history::SearchQuery barQuery(const FindBar& bar) { return history::SearchQuery{bar.pattern, bar.matchCase, bar.regex}; }

void takeKey(FullHistory& view, FindKey key) {
    switch (key) {
        case FindKey::Next:
            if (view.search.next()) noteCurrentChosen(view.find);
            break;
        case FindKey::Previous:
            if (view.search.previous()) noteCurrentChosen(view.find);
            break;
        case FindKey::Close:
            closeFindBar(view.find);
            applyFilterToggle(view);
            break;
        case FindKey::None: break;
    }
}

// Keys typed right after Ctrl+F, in the frame the field takes the keyboard, would be
// lost (Dear ImGui's field takes no characters as it activates): they go to the pattern,
// and the caret after them.
void keepEarlyTyping(FindBar& bar) {
    ImGuiIO& io = ImGui::GetIO();
    for (const ImWchar c : io.InputQueueCharacters) {
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, c);
        if (std::strlen(bar.pattern) + std::strlen(utf8) < sizeof bar.pattern) std::strcat(bar.pattern, utf8);
        bar.caretToEnd = true;
    }
    io.InputQueueCharacters.resize(0);
}

// The field takes the keyboard in this very frame, as a keyboard's activation makes it,
// whichever window had the focus.
void activateField(ImGuiID field) {
    ImGuiContext& g = *GImGui;
    g.NavActivateId = field;
    g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
}

int keepCaretAtEnd(ImGuiInputTextCallbackData* data) {
    auto* bar = static_cast<FindBar*>(data->UserData);
    if (!bar->caretToEnd) return 0;
    data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    bar->caretToEnd = false;
    return 0;
}

void drawField(FullHistory& view) {
    FindBar& bar = view.find;
    const ImGuiID field = ImGui::GetID("##FindField");
    if (bar.focusField && ImGui::GetActiveID() != field) {
        keepEarlyTyping(bar);
        activateField(field);
    }
    bar.focusField = false;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * kFieldWidthShare);
    ImGui::InputTextWithHint("##FindField", "Find", bar.pattern, sizeof bar.pattern,
                             ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways, keepCaretAtEnd,
                             &bar);
    noteItem();
    const bool typing = ImGui::IsItemActive() || ImGui::IsItemDeactivatedAfterEdit() || ImGui::IsItemDeactivated();
    const ImGuiIO& io = ImGui::GetIO();
    const bool enter = ImGui::IsKeyPressed(ImGuiKey_Enter, true) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, true);
    // Escape closes the bar from its field or from anywhere no other field is typed in.
    const bool escape = (typing || !io.WantTextInput) && ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    const FindKey key = findKey(typing && enter, ImGui::IsKeyPressed(ImGuiKey_F3, true), escape, io.KeyShift);
    // Enter leaves the field; the bar keeps it so that Enter goes on stepping.
    if (typing && enter) bar.focusField = true;
    takeKey(view, key);
}

void drawToggles(FullHistory& view) {
    FindBar& bar = view.find;
    ImGui::SameLine();
    ImGui::Checkbox("Match case", &bar.matchCase);
    noteItem();
    ImGui::SameLine();
    ImGui::Checkbox("Regex", &bar.regex);
    noteItem();
    ImGui::SameLine();
    if (ImGui::Checkbox("Only matching lines", &bar.onlyMatching)) applyFilterToggle(view);
    noteItem();
}

void runSearch(FullHistory& view, const history::HistoryStore& store) {
    const history::SearchQuery query = barQuery(view.find);
    if (query != view.search.query()) {
        view.search.setQuery(query);
        findRestarted(view.find);
        restartFilterRows(view.filterRows);
    }
    history::SearchBudget budget;
    budget.maxTime = kSearchTimePerFrame;
    view.search.step(store, budget);
}

MatchCount countOf(const FullHistory& view, const history::HistoryStore& store) {
    return MatchCount{view.search.matchCount(), view.search.currentOrdinal(), view.search.scanned(store)};
}

void chooseFirst(FullHistory& view, const MatchCount& matches, history::LineNumber top) {
    const bool oneFromTop = view.search.matchingLineFrom(top) < view.search.matchingLineCount();
    if (!chooseFirstNow(view.find, oneFromTop, matches)) return;
    if (view.search.selectFrom(top)) noteCurrentChosen(view.find);
}

}  // namespace

bool drawFindBar(FullHistory& view, const history::HistoryStore& store) {
    if (!view.find.open) {
        if (view.search.query().pattern.empty()) return false;
        view.search.setQuery(history::SearchQuery());
        return false;
    }
    drawField(view);
    if (!view.find.open) return false;
    drawToggles(view);
    runSearch(view, store);
    const MatchCount matches = countOf(view, store);
    // The rows in sight are a frame old here, near enough for the first choice.
    chooseFirst(view, matches, topLine(view, view.rowsInSight));
    const std::string status = findStatus(view.find, view.search.error(), matches);
    ImGui::SameLine();
    ImGui::TextUnformatted(status.c_str());
    noteItem();
    return !matches.complete;
}
