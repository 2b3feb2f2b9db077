#pragma once

#include <QTimer>
#include <QWidget>

// A one-line LCD-style text display whose row of character places fills its width. A text longer than the
// places scrolls through them.
class LcdDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit LcdDisplay(QWidget* parent = nullptr);

    // longText is what the core says of the text (over 32 characters); whether it scrolls depends on the width.
    void setText(const QString& text, bool longText);
    QString text() const { return m_text; }
    bool longText() const { return m_longText; }

    // The character places of the present width, and what they show now.
    int places() const;
    QString visiblePart() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Scrolls while the text does not fit the places.
    void updateScrolling();
    // The text with line breaks and other control characters as blanks: one line of places.
    QString line() const;

    QString m_text;
    bool m_longText = false;
    int m_offset = 0;
    QTimer m_scroll;
};
