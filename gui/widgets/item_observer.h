// Lets tests find widgets by their IDs: every part of the window tells the observer
// after each widget it submits, while that widget is ImGui's last item.
#pragma once

// Null in the program.
using ItemObserver = void (*)();
void setItemObserver(ItemObserver observer);
// Tells the observer of the item just submitted.
void noteItem();
