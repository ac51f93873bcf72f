#include "gui/views/find_bar_view.h"

#include <imgui.h>

#include <chrono>
#include <string>

#include "gui/window/monitor_window.h"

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

void drawField(FullHistory& view) {
    FindBar& bar = view.find;
    if (bar.focusField) ImGui::SetKeyboardFocusHere();
    bar.focusField = false;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * kFieldWidthShare);
    ImGui::InputTextWithHint("##FindField", "Find", bar.pattern, sizeof bar.pattern, ImGuiInputTextFlags_EnterReturnsTrue);
    noteItem();
    const bool typing = ImGui::IsItemActive() || ImGui::IsItemDeactivatedAfterEdit() || ImGui::IsItemDeactivated();
    const ImGuiIO& io = ImGui::GetIO();
    const bool enter = ImGui::IsKeyPressed(ImGuiKey_Enter, true) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, true);
    const FindKey key = findKey(typing && enter, ImGui::IsKeyPressed(ImGuiKey_F3, true),
                                typing && ImGui::IsKeyPressed(ImGuiKey_Escape, false), io.KeyShift);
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
