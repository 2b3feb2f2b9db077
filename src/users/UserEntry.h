#pragma once

#include <QString>

class UserDirectory;

// What the user window holds when the entry of a password and an address is confirmed.
struct UserEntry
{
    int slot = 0;
    QString name; // the list entry of the slot
    QString password;
    QString repeat;
    QString eMail;
    bool passwordTyped = false;
    bool repeatTyped = false;
    bool eMailTyped = false;
};

// What the window does after the confirmation.
struct EntryOutcome
{
    enum class Mode { Unchanged, Normal, UserEdit };

    Mode mode = Mode::Unchanged;
    QString message; // no box when empty
    bool exclamation = false;
    bool focusEMail = false;
    bool saved = false;
};

// Checks the entry against the slot's stored password and address and saves the slot when something
// was entered. A refusal saves nothing; the reminder for a missing address saves all the same.
EntryOutcome ConfirmUserEntry(UserDirectory& users, const QString& keySentence, const UserEntry& entry);

// An empty name and "leer" would read as a free slot.
bool IsUsableUserName(const QString& name);
