#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Takes the warnings of the code under test, with their logging category, for as long as it lives; other
// messages go on to the handler before it.
class WarningRecorder
{
public:
    struct Warning
    {
        QString category;
        QString message;
    };

    WarningRecorder()
    {
        s_warnings.clear();
        s_previous = qInstallMessageHandler(&record);
    }
    ~WarningRecorder() { qInstallMessageHandler(s_previous); }
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    const QList<Warning>& warnings() const { return s_warnings; }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg)
            s_warnings.append({QString::fromUtf8(context.category), message});
        else
            s_previous(type, context, message);
    }

    static inline QList<Warning> s_warnings;
    static inline QtMessageHandler s_previous = nullptr;
};
