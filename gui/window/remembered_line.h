// The line settings as the settings file keeps them and as the link takes them.
#pragma once

#include "serial/transports/serial_platform.h"
#include "settings/settings.h"

// The framing of line, its rate left out.
settings::LineSettings rememberedLine(const serial::LineSettings& line);
// The framing alone, without a rate.
serial::LineSettings linkFraming(const settings::LineSettings& line);
