/*
 * Sends a text to display 1 or 2, flagged long from 33 characters on.
 */
#include "view/ShowMessage.h"

#include "view/ServerView.h"

void ShowMessage(ServerView& view, const QString& text, int display)
{
    if (display != UnitDisplay && display != ClientDisplay)
        return;
    view.setDisplayText(display, text, text.size() > DisplayVisibleCharacters);
}
