#include "gui/use_imgui.h"

// The monitor window is built here, frame by frame.
void UseImGUI::Update() {}
