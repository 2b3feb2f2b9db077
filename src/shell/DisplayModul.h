#pragma once

#include <QString>

class MainView;

enum DisplayNumber { UnitDisplay = 1, ClientDisplay = 2 };

// Shows a text on display 1 or 2; any other number shows it nowhere.
void ShowMessage(MainView& view, const QString& text, int display);

constexpr int DisplayVisibleCharacters = 32;
