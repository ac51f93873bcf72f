// The receive history as the window draws it. Dear ImGui reads a byte that starts a
// UTF-8 sequence as a whole character even when the bytes after it do not continue
// one, so a stray byte from the device would take the line break and letters after
// it off the screen. The history itself keeps the raw bytes.
#pragma once

#include <string>

// The text with each byte that is not part of well-formed UTF-8 replaced by '?', the
// mark the font draws for a character it cannot show; every other byte stays.
std::string displayText(const char* received);
