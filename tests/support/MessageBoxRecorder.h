#pragma once

#include "windows/MessageBox.h"

#include <QList>

// Answers every message box while it lives and keeps what each one showed, so that no box waits for a person.
// Questions get `answer`, No unless the test says otherwise.
class MessageBoxRecorder : public QList<MessageBox::Shown>
{
public:
    MessageBoxRecorder()
    {
        MessageBox::setTestHandler([this](const MessageBox::Shown& box) {
            append(box);
            return answer;
        });
    }
    ~MessageBoxRecorder() { MessageBox::setTestHandler({}); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    bool answer = false;
};
