#pragma once

#include <QString>

class IniFile;
class SettingsStore;
struct AdminCommand;

// "mail password" and "mail test ADDRESS": the mail account's password into the settings store, and one test mail
// with the server's current mail settings, each step printed. Returns the exit status.
int RunMailCommand(const AdminCommand& command, SettingsStore& store, const IniFile& ini);
// The commands' part of --help.
QString MailHelpText();
