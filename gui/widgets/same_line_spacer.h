#pragma once

// A gap of width pixels (plus the item spacing on each side) between two widgets of one row.
void sameLineSpacer(float width);
