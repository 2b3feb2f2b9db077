#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Where the operator left the windows, kept between runs in a file of the program's own beside the settings
// store: the main window's size and place, and the place of every other window by its object name. A window
// met for the first time opens centred on the main window; a place no screen shows any more is given up.
class WindowPlaces : public QObject
{
    Q_OBJECT

public:
    explicit WindowPlaces(QWidget& mainWindow, QString filePath = defaultFilePath(), QObject* parent = nullptr);

    static QString defaultFilePath();

    // Before the main window is shown first: its size and place of the last run, or centred on the screen.
    void restoreMainWindow();
    void saveMainWindow();
    // Shows a window (placed when it was hidden), raises and activates it; its place is kept when it hides.
    void bringUp(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* window);
    void keepPlace(const QWidget* window);

    QWidget& m_mainWindow;
    QString m_filePath;
};
