#pragma once

#include "mail/MailProgress.h"

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The mail window ("Sending eMails"): shows a loaded MailProgress and hands it its button clicks. It opens
// in the compact view, which tells how the mail job ended; cmdDefault shows the dialogue grid as well. The
// close button, Escape and the window's close do the same. Once its MailProgress is released the widget keeps
// what it shows until it is closed.
class MailProgressWindow : public QDialog
{
    Q_OBJECT

public:
    explicit MailProgressWindow(MailProgress& window, QWidget* parent = nullptr);

    MailProgress* mailWindow() const { return m_window; }

public slots:
    void reject() override;

private:
    void addRow(const MailRow& row);
    void showOutcome(const MailProgress::JobOutcome& outcome);
    void cmdDefault_Click();

    QPointer<MailProgress> m_window;
    QLabel* m_label3 = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QProgressBar* m_progressBar1 = nullptr;
    QLabel* m_outcome = nullptr;
    QTableWidget* m_flex1 = nullptr;
    QListWidget* m_list1 = nullptr;
    QPushButton* m_cmdDefault = nullptr;
    QPushButton* m_commandButton1 = nullptr;
};
