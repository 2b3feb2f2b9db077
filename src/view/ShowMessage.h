#pragma once

#include <QString>

class ServerView;

enum DisplayNumber { UnitDisplay = 1, ClientDisplay = 2 };

// Shows a text on display 1 or 2; any other number shows it nowhere.
void ShowMessage(ServerView& view, const QString& text, int display);

constexpr int DisplayVisibleCharacters = 32;
