/*
 * Paints one line of text like a segment display: a faint row of eights marks every place, and the
 * lit text is drawn over it. Text longer than the available places scrolls left one character
 * every 250 milliseconds, wrapping round with a three-space gap. setText and resizing both decide
 * again whether it scrolls.
 */
#include "windows/LcdDisplay.h"

#include "view/ShowMessage.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

const QColor Background(0x1f, 0x2a, 0x14);
const QColor Lit(0xb8, 0xf5, 0x4a);
// Unlit segments only hint at the places; they must not read as text.
const QColor Unlit(0x24, 0x30, 0x18);
const QString Gap = QStringLiteral("   ");
constexpr int Padding = 8;

} // namespace

LcdDisplay::LcdDisplay(QWidget* parent) : QWidget(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(12);
    font.setBold(true);
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll.setInterval(250);
    connect(&m_scroll, &QTimer::timeout, this, [this] {
        // The offset runs over the text plus the gap: 40 characters give 43 steps, about 11
        // seconds per lap.
        m_offset = (m_offset + 1) % static_cast<int>(m_text.size() + Gap.size());
        update();
    });
}

void LcdDisplay::setText(const QString& text, bool longText)
{
    m_text = text;
    m_longText = longText;
    m_offset = 0;
    updateScrolling();
    update();
}

int LcdDisplay::places() const
{
    // The places are the inner width divided by the width of an 8, and at least 1. For example,
    // 316 pixels at 10 per 8 give (316 - 16) / 10 = 30.
    return qMax(1, (width() - 2 * Padding) / QFontMetrics(font()).horizontalAdvance(u'8'));
}

void LcdDisplay::updateScrolling()
{
    if (m_text.size() > places()) {
        if (!m_scroll.isActive())
            m_scroll.start();
    } else {
        m_scroll.stop();
        m_offset = 0;
    }
}

QString LcdDisplay::line() const
{
    QString line = m_text;
    for (QChar& c : line) {
        // Control characters become spaces one for one, so the line keeps the length that places()
        // is compared with.
        if (c.unicode() < 0x20)
            c = u' ';
    }
    return line;
}

QString LcdDisplay::visiblePart() const
{
    const QString text = line();
    if (text.size() <= places())
        return text;
    // Doubling the text keeps the window whole at any offset. With 40 characters and 30 places,
    // offset 35 takes the last five characters, the gap and the first 22.
    return (text + Gap + text).mid(m_offset, places());
}

QSize LcdDisplay::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QString(DisplayVisibleCharacters, u'8')) + 2 * Padding, metrics.height() + 12};
}

QSize LcdDisplay::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QString(DisplayVisibleCharacters / 2, u'8')) + 2 * Padding,
            metrics.height() + 12};
}

void LcdDisplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateScrolling();
}

void LcdDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Background);
    const QRect textArea = rect().adjusted(Padding, 0, -Padding, 0);
    painter.setPen(Unlit);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, QString(places(), u'8'));
    painter.setPen(Lit);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, visiblePart());
}
