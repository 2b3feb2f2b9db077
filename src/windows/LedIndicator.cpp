/*
 * Paints the LED as an antialiased circle filled with a radial gradient, light green when active
 * and grey-green when not; setActive repaints only when the state really changes.
 */
#include "windows/LedIndicator.h"

#include <QPainter>
#include <QRadialGradient>

LedIndicator::LedIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void LedIndicator::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void LedIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    // The gradient's centre sits 3 pixels up and left of the circle's middle, so the light spot
    // falls toward the top-left.
    QRadialGradient glow(area.center() - QPointF(3, 3), area.width() / 1.5);
    glow.setColorAt(0, m_active ? QColor(0xb9, 0xff, 0x9e) : QColor(0x6b, 0x7a, 0x66));
    glow.setColorAt(1, m_active ? QColor(0x1e, 0xa0, 0x1e) : QColor(0x26, 0x33, 0x24));
    painter.setBrush(glow);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
    painter.drawEllipse(area);
}
