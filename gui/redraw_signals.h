// What Dear ImGui itself changes by time alone, which a loop that draws only on
// change must know: input held down (key repeat, dragging) and the text cursor's blink.
#pragma once

// True while a key or a mouse button is held: Dear ImGui repeats and drags by time.
bool inputHeldDown();

// Seconds from the last frame until the active text field's cursor shows or hides;
// infinity when no field is being edited or the cursor does not blink.
double secondsUntilCursorBlinks();
