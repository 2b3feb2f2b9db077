/*
 * Declares a round LED widget of fixed 22 by 22 pixels that shows an on or off state and repaints
 * when it changes.
 */
#pragma once

#include <QWidget>

// A round LED with two states.
class LedIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit LedIndicator(QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }

    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
};
