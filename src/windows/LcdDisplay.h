#pragma once

#include <QTimer>
#include <QWidget>

// A one-line LCD-style text display with 32 visible places. A long text scrolls through them.
class LcdDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit LcdDisplay(QWidget* parent = nullptr);

    void setText(const QString& text, bool longText);
    QString text() const { return m_text; }
    bool longText() const { return m_longText; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString visiblePart() const;

    QString m_text;
    bool m_longText = false;
    int m_offset = 0;
    QTimer m_scroll;
};
