/*
 * Texts longer than 32 characters are flagged as long for the display.
 */
#include "shell/DisplayModul.h"

#include "shell/MainView.h"

void ShowMessage(MainView& view, const QString& text, int display)
{
    if (display != UnitDisplay && display != ClientDisplay)
        return;
    view.setDisplayText(display, text, text.size() > DisplayVisibleCharacters);
}
