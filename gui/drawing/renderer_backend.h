// Which renderer Dear ImGui's frames go to: its OpenGL 3 backend, or the software painter,
// which needs no GL object at all (no shaders to compile, no font texture to upload: it
// reads the font atlas where it lies). Chosen once, before the GUI host starts.
#pragma once

#include <imgui.h>

// Off (the default): the OpenGL 3 backend.
void useSoftwareRenderer(bool on);
bool softwareRendererInUse();

bool rendererInit(const char* glslVersion);
void rendererNewFrame();
// The font atlas was replaced or rebuilt: the renderer takes its pixels anew.
void rendererFontAtlasChanged();
// Everything the renderer made is made again at the next frame (a new scale's font).
void rendererForgetDeviceObjects();
// Draws into the bound framebuffer, for the host without a painter.
void rendererDraw(ImDrawData* frame);
void rendererShutdown();
