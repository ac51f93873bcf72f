/*
 * Keeps one observer pointer, which noteItem calls unless it is null; setting another replaces it.
 */
#include "gui/widgets/item_observer.h"

namespace {

ItemObserver itemObserver = nullptr;

}  // namespace

void noteItem() {
    if (itemObserver != nullptr) itemObserver();
}

void setItemObserver(ItemObserver observer) {
    itemObserver = observer;
}
