// The one way start-up gives up: a line on standard error and an unsuccessful exit.
#pragma once

[[noreturn]] void failStartup(const char* message);
