/*
 * Keeps window places in an INI file through QSettings. The main window's geometry is stored under
 * one key, and each other window's top-left corner under its object name followed by "/Position".
 * The object filters events of the main window and of every window passed to bringUp, and writes a
 * place on each Hide event. Places are read back when restoreMainWindow runs and whenever bringUp
 * shows a hidden window. A dynamic property marks each window already filtered.
 */
#include "windows/WindowPlaces.h"

#include "config/SettingsStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

const QString MainGeometryKey = QStringLiteral("MainWindow/Geometry");
// Dynamic property that marks a window whose filter is installed, so repeated bringUp calls
// install it only once.
const char* const TrackedProperty = "roomPlaceKept";

QString positionKey(const QWidget* window)
{
    // Windows that share an object name share one stored place.
    return window->objectName() + QStringLiteral("/Position");
}

// The rectangle moved as little as it must to lie on the screen's free area.
QRect keptOnScreen(QRect rect, const QRect& available)
{
    // Clamps the left edge between the screen's left and the last left that still fits. For
    // example, with an available area 0..1919 and a rect 400 wide at left 1700, min(1700, 1520)
    // gives 1520. A rect wider than the area ends up at the area's left, because the max is
    // applied last.
    rect.moveLeft(qMax(available.left(), qMin(rect.left(), available.right() - rect.width() + 1)));
    rect.moveTop(qMax(available.top(), qMin(rect.top(), available.bottom() - rect.height() + 1)));
    return rect;
}

bool onSomeScreen(const QRect& rect)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        // The title bar at least must be reachable.
        if (screen->availableGeometry().intersects(QRect(rect.topLeft(), QSize(rect.width(), 30))))
            return true;
    }
    return false;
}

} // namespace

WindowPlaces::WindowPlaces(QWidget& mainWindow, QString filePath, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow), m_filePath(std::move(filePath))
{
    m_mainWindow.installEventFilter(this);
}

QString WindowPlaces::defaultFilePath()
{
    return SettingsStore::folderPath() + QStringLiteral("/roomserver-windows.ini");
}

void WindowPlaces::restoreMainWindow()
{
    const QSettings file(m_filePath, QSettings::IniFormat);
    // restoreGeometry fails on empty or unusable data, as on the first run, and the window is then
    // sized and centred instead.
    if (m_mainWindow.restoreGeometry(file.value(MainGeometryKey).toByteArray()))
        return;
    m_mainWindow.resize(m_mainWindow.sizeHint());
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect rect(QPoint(), m_mainWindow.size());
    rect.moveCenter(screen->availableGeometry().center());
    m_mainWindow.move(keptOnScreen(rect, screen->availableGeometry()).topLeft());
}

void WindowPlaces::saveMainWindow()
{
    QSettings file(m_filePath, QSettings::IniFormat);
    file.setValue(MainGeometryKey, m_mainWindow.saveGeometry());
}

void WindowPlaces::bringUp(QWidget* window)
{
    if (!window->property(TrackedProperty).toBool()) {
        window->setProperty(TrackedProperty, true);
        window->installEventFilter(this);
    }
    // Only a hidden window is placed, so a window already open stays where the operator moved it.
    if (!window->isVisible())
        place(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void WindowPlaces::place(QWidget* window)
{
    // A window never resized by code or user takes its size hint first, so the centring below uses
    // its real size.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QSettings file(m_filePath, QSettings::IniFormat);
    const QVariant kept = file.value(positionKey(window));
    // A stored place counts only while a 30-pixel strip at its top lies on a screen.
    if (kept.isValid() && onSomeScreen(QRect(kept.toPoint(), window->size()))) {
        window->move(kept.toPoint());
        return;
    }
    QRect rect(QPoint(), window->size());
    // Centred on the main window's frame, then pulled onto the free area of the main window's
    // screen.
    rect.moveCenter(m_mainWindow.frameGeometry().center());
    if (const QScreen* screen = m_mainWindow.screen())
        rect = keptOnScreen(rect, screen->availableGeometry());
    window->move(rect.topLeft());
}

void WindowPlaces::keepPlace(const QWidget* window)
{
    QSettings file(m_filePath, QSettings::IniFormat);
    file.setValue(positionKey(window), window->pos());
}

bool WindowPlaces::eventFilter(QObject* watched, QEvent* event)
{
    // The main window stores its whole geometry. Other top-level windows store only their
    // position, and child widgets store nothing.
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window == &m_mainWindow)
            saveMainWindow();
        else if (window->isWindow())
            keepPlace(window);
    }
    return QObject::eventFilter(watched, event);
}
