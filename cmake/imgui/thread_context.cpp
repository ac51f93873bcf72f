/*
 * Holds the definition of the per-thread context pointer, null in each new thread.
 */
#include <imgui.h>

thread_local ImGuiContext* gThreadImGuiContext = nullptr;
