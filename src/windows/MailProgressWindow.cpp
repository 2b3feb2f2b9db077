#include "windows/MailProgressWindow.h"

#include "mail/MailProgress.h"
#include "windows/PictureButton.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <utility>

namespace {

constexpr int Width = 420;
constexpr int Margin = 12;

// ils1. Picture 1, shown in the compact view, points down to the grid it opens: that is the arrow of
// collapse.xpm. Picture 2 points back up: the arrow of expand.xpm.
const char* ils1(int number)
{
    return number == 2 ? "expand" : "collapse";
}

QString ils1Description(int number)
{
    return number == 2 ? QStringLiteral("Hide the dialogue with the mail server")
                       : QStringLiteral("Show the dialogue with the mail server");
}

QString outcomeText(const MailProgress::JobOutcome& outcome)
{
    if (outcome.sent)
        return QStringLiteral("Mail sent.");
    // A failure line is "<what>: <reason>"; the reason is what the operator needs.
    const QString reason = outcome.failure.section(QStringLiteral(": "), 1).trimmed();
    return reason.isEmpty() ? QStringLiteral("Mail not sent.") : QStringLiteral("Mail not sent: ") + reason;
}

} // namespace

MailProgressWindow::MailProgressWindow(MailProgress& window, QWidget* parent) : QDialog(parent), m_window(&window)
{
    setObjectName(QStringLiteral("MailProgressWindow"));
    setWindowTitle(QStringLiteral("Sending eMails"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Width, MailProgress::CompactHeight);

    // Placed as on a form: the compact view ends below the buttons, the grid lies below that, and List1
    // lies below the expanded view, out of sight.
    m_label3 = new QLabel(QStringLiteral("Sending the dynamic IP to all registered Users."), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setGeometry(Margin, 10, Width - 2 * Margin, 20);
    m_frame1 = new QGroupBox(QStringLiteral("Total progress:"), this);
    m_frame1->setObjectName(QStringLiteral("unitFrame"));
    m_frame1->setGeometry(Margin, 36, Width - 2 * Margin, 60);
    m_progressBar1 = new QProgressBar(m_frame1);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setGeometry(10, 26, Width - 2 * Margin - 20, 22);
    m_progressBar1->setRange(0, MailProgress::ProgressMaximum);
    m_progressBar1->setValue(window.progress());
    m_cmdDefault = pictureOnlyButton(ils1(1), "cmdDefault", ils1Description(1));
    m_cmdDefault->setParent(this);
    m_cmdDefault->setGeometry(Margin, 112, 56, 48);
    m_commandButton1 = pictureOnlyButton("exit", "CommandButton1", QStringLiteral("Close"));
    m_commandButton1->setParent(this);
    m_commandButton1->setGeometry(Width - Margin - 56, 112, 56, 48);
    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("outcome"));
    m_outcome->setGeometry(Margin + 64, 112, Width - 2 * (Margin + 64), 48);
    m_outcome->setAlignment(Qt::AlignCenter);
    m_outcome->setWordWrap(true);
    if (window.jobOutcome())
        showOutcome(*window.jobOutcome());

    m_flex1 = new QTableWidget(0, 1, this);
    m_flex1->setObjectName(QStringLiteral("flex1"));
    m_flex1->setGeometry(Margin, MailProgress::CompactHeight, Width - 2 * Margin,
                         MailProgress::ExpandedHeight - MailProgress::CompactHeight - Margin);
    m_flex1->horizontalHeader()->hide();
    m_flex1->verticalHeader()->hide();
    m_flex1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_flex1->horizontalHeader()->setStretchLastSection(true);
    m_flex1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_flex1->setSelectionMode(QAbstractItemView::NoSelection); // a selection would hide the current row's tint
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setGeometry(Margin, MailProgress::ExpandedHeight + 40, Width - 2 * Margin, 120);
    m_list1->addItems(window.List1());
    for (const MailRow& row : window.rows())
        addRow(row);

    connect(&window, &MailProgress::rowAdded, this, &MailProgressWindow::addRow);
    connect(&window, &MailProgress::gridCleared, m_flex1, [this] { m_flex1->setRowCount(0); });
    connect(&window, &MailProgress::listAdded, m_list1, [this](const QString& text) { m_list1->addItem(text); });
    connect(&window, &MailProgress::listCleared, m_list1, &QListWidget::clear);
    connect(&window, &MailProgress::progressChanged, m_progressBar1, &QProgressBar::setValue);
    connect(&window, &MailProgress::jobEnded, this, &MailProgressWindow::showOutcome);
    // While a mail runs, the line under the progress tells its step.
    connect(&window, &MailProgress::stepChanged, m_outcome, [this](const QString& step) {
        m_outcome->setStyleSheet(QString());
        m_outcome->setText(step + QStringLiteral(" ..."));
    });
    connect(&window, &MailProgress::hideRequested, this, [this] {
        m_window = nullptr; // hidden by its mail: nothing to hand back
        reject();
    });
    connect(m_cmdDefault, &QPushButton::clicked, this, &MailProgressWindow::cmdDefault_Click);
    connect(m_commandButton1, &QPushButton::clicked, this, &MailProgressWindow::reject);
    m_commandButton1->setFocus();
}

void MailProgressWindow::addRow(const MailRow& row)
{
    const int index = m_flex1->rowCount();
    m_flex1->insertRow(index);
    auto* cell = new QTableWidgetItem(row.text);
    if (const auto tint = MailLineTint(row.kind))
        cell->setBackground(QColor::fromRgb(*tint));
    m_flex1->setItem(index, 0, cell);
    m_flex1->setCurrentCell(index, 0);
}

void MailProgressWindow::cmdDefault_Click()
{
    const auto view = MailProgress::toggledView(height());
    if (!view)
        return;
    setFixedSize(Width, view->height);
    m_cmdDefault->setIcon(picture(ils1(view->picture)));
    m_cmdDefault->setToolTip(ils1Description(view->picture));
    m_cmdDefault->setAccessibleName(ils1Description(view->picture));
}

void MailProgressWindow::showOutcome(const MailProgress::JobOutcome& outcome)
{
    m_outcome->setText(outcomeText(outcome));
    m_outcome->setStyleSheet(outcome.sent ? QString() : QStringLiteral("QLabel { color: #c00000; }"));
}

void MailProgressWindow::reject()
{
    // The close button, Escape and the title bar's close: the window is emptied, hidden and released. Its
    // hide request comes back here once more, with nothing left to hand back.
    const QPointer<MailProgress> window = std::exchange(m_window, nullptr);
    if (window && !window->isReleased())
        window->CommandButton1_Click();
    if (isVisible())
        QDialog::reject();
}
