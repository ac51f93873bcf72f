/*
 * Defines the global MonitorState, which exists for the program's whole run.
 */
#include "gui/monitor_state.h"

MonitorState monitorState;
