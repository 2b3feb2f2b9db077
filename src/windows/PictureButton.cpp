/*
 * Builds icons from the ":/icons/" resources by name, and buttons that carry them. The
 * picture-only button is the captioned one with an empty caption.
 */
#include "windows/PictureButton.h"

#include <QPushButton>

QIcon picture(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1").arg(QLatin1String(name)));
}

QIcon programIcon()
{
    return picture("client-active");
}

QPushButton* pictureButton(const QString& caption, const char* iconName, const char* objectName)
{
    auto* button = new QPushButton(picture(iconName), caption);
    button->setObjectName(QLatin1String(objectName));
    // All picture buttons share a 32-pixel icon size and a 44-pixel minimum height.
    button->setIconSize({32, 32});
    button->setMinimumHeight(44);
    button->setAutoDefault(true);
    return button;
}

QPushButton* pictureOnlyButton(const char* iconName, const char* objectName, const QString& description)
{
    QPushButton* button = pictureButton(QString(), iconName, objectName);
    button->setToolTip(description);
    button->setAccessibleName(description);
    return button;
}
