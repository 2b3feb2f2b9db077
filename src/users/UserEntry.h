#pragma once

#include "users/UserAccounts.h"

#include <QString>

class UserDirectory;

// What the user window holds when the entry of a password and an address is confirmed.
struct UserEntry
{
    int slot = 0; // 0 for a new user not stored yet
    QString name; // the list entry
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
    int slot = 0; // where the user was saved
};

// Checks the entry against the user's stored password and address and saves the user when something
// was entered. A refusal saves nothing; the reminder for a missing address saves all the same.
EntryOutcome ConfirmUserEntry(UserDirectory& users, UserAccounts& accounts, const UserEntry& entry);

// The user window's message for a refusal of the accounts.
QString UserWindowText(const UserAccounts::Outcome& outcome, const QString& name, const UserAccounts& accounts);
