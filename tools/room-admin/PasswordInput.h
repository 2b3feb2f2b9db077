#pragma once

#include <QString>

// The password of a command: typed twice without echo when standard input is a terminal, after a line that
// states the rules, else the first line of standard input. Never taken from the command line or the environment.
class PasswordInput
{
public:
    enum class Status { Read, NoInput, Differs, Interrupted };
    struct Result
    {
        Status status = Status::NoInput;
        QString password;
        int signal = 0; // of Interrupted
    };

    static Result read(const QString& rules);
};
