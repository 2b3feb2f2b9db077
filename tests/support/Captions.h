#pragma once

#include <QString>

// What a caption shows: its mnemonic marker ("&" before the underlined letter) taken out, "&&" shown as "&".
inline QString shownCaption(const QString& caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        shown.append(caption[i]);
    }
    return shown;
}
