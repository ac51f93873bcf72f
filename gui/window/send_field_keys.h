// What the send field does beyond Dear ImGui's own editing: Up and Down recall the
// lines sent before (line_recall.h), and after every send the field takes the keyboard
// back, with its caret after its text, so that the next line is typed without a click.
#pragma once

#include <imgui.h>

#include "gui/window/monitor_state.h"

// The field's flags, with the callbacks that the state asks for.
ImGuiInputTextFlags sendFieldFlags(const MonitorState& state);
// The field's callback; its user data is the MonitorState.
int sendFieldCallback(ImGuiInputTextCallbackData* data);

// A send asks for the keyboard back (state.refocusField); called right after the
// field's own InputText, while it is the last item: the field is active again at once,
// armed, with state.inputText in it, so that keys tapped right after the send reach it
// (a field never edited yet takes the keyboard from the next frame on).
void refocusFieldAfterSend(MonitorState& state);
// Called where the field, its label fieldLabel, would stand while a send's bar stands
// there instead: a field that had the keyboard takes it back once it returns, unless
// another item takes the keyboard meanwhile.
void noteFieldReplaced(MonitorState& state, const char* fieldLabel);
