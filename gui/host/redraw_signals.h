// What Dear ImGui itself changes by time alone, which a loop that draws only on
// change must know: input held down (key repeat, dragging), input queued for later
// frames, and the text cursor's blink.
#pragma once

// True while a key or a mouse button is held: Dear ImGui repeats and drags by time.
bool inputHeldDown();

// True while input events wait in Dear ImGui's queue for a later frame: it hands a
// key's press and its release to different frames, and no event may come to wake the
// loop for the release.
bool inputStillQueued();

// Seconds from the last frame until the active text field's cursor shows or hides;
// infinity when no field is being edited or the cursor does not blink.
double secondsUntilCursorBlinks();
