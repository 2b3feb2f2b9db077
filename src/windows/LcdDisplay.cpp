#include "windows/LcdDisplay.h"

#include "view/ShowMessage.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

const QColor Background(0x1f, 0x2a, 0x14);
const QColor Lit(0xb8, 0xf5, 0x4a);
const QColor Unlit(0x2d, 0x3b, 0x1e);
const QString Gap = QStringLiteral("   ");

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
        m_offset = (m_offset + 1) % static_cast<int>(m_text.size() + Gap.size());
        update();
    });
}

void LcdDisplay::setText(const QString& text, bool longText)
{
    m_text = text;
    m_longText = longText;
    m_offset = 0;
    if (longText)
        m_scroll.start();
    else
        m_scroll.stop();
    update();
}

QSize LcdDisplay::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QString(DisplayVisibleCharacters, u'8')) + 16, metrics.height() + 12};
}

QString LcdDisplay::visiblePart() const
{
    QString part = m_longText ? (m_text + Gap + m_text).mid(m_offset, DisplayVisibleCharacters) : m_text;
    // One line of places: line breaks and other control characters show as blanks.
    for (QChar& c : part) {
        if (c.unicode() < 0x20)
            c = u' ';
    }
    return part;
}

void LcdDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Background);
    const QRect textArea = rect().adjusted(8, 0, -8, 0);
    painter.setPen(Unlit);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, QString(DisplayVisibleCharacters, u'8'));
    painter.setPen(Lit);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, visiblePart());
}
