// Dear ImGui's current context is the calling thread's own: the font worker builds atlases
// with none, so that what it allocates is not counted into the window's context.
#pragma once

struct ImGuiContext;
extern thread_local ImGuiContext* gThreadImGuiContext;
#define GImGui gThreadImGuiContext
