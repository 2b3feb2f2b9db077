#include "windows/MailProgressWindow.h"

#include "mail/MailProgress.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr int Width = 420;
constexpr int Margin = 12;

// ils1. Picture 1, shown in the compact view, points down to the grid it opens: that is the arrow of
// collapse.xpm. Picture 2 points back up: the arrow of expand.xpm.
QIcon ils1(int picture)
{
    return QIcon(picture == 2 ? QStringLiteral(":/icons/expand") : QStringLiteral(":/icons/collapse"));
}

QPushButton* pictureButton(const QIcon& icon, const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(icon, QString(), parent);
    button->setObjectName(QLatin1String(objectName));
    button->setIconSize({32, 32});
    return button;
}

} // namespace

MailProgressWindow::MailProgressWindow(MailProgress& window, QWidget* parent)
    : QWidget(parent, Qt::Window), m_window(&window)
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
    m_cmdDefault = pictureButton(ils1(1), "cmdDefault", this);
    m_cmdDefault->setGeometry(Margin, 112, 56, 48);
    m_commandButton1 = pictureButton(QIcon(QStringLiteral(":/icons/exit")), "CommandButton1", this);
    m_commandButton1->setGeometry(Width - Margin - 56, 112, 56, 48);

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
    connect(&window, &MailProgress::hideRequested, this, [this] {
        m_window = nullptr; // hidden by its mail: nothing to hand back
        close();
    });
    connect(m_cmdDefault, &QPushButton::clicked, this, &MailProgressWindow::cmdDefault_Click);
    connect(m_commandButton1, &QPushButton::clicked, this, &MailProgressWindow::CommandButton1_Click);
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
    m_cmdDefault->setIcon(ils1(view->picture));
}

void MailProgressWindow::CommandButton1_Click()
{
    close();
}

void MailProgressWindow::closeEvent(QCloseEvent* event)
{
    // Closing by the title bar does what the close button does.
    if (m_window && !m_window->isReleased())
        m_window->CommandButton1_Click();
    event->accept();
}
