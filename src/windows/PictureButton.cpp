#include "windows/PictureButton.h"

#include <QPushButton>

QIcon picture(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1").arg(QLatin1String(name)));
}

QPushButton* pictureButton(const QString& caption, const char* iconName, const char* objectName)
{
    auto* button = new QPushButton(picture(iconName), caption);
    button->setObjectName(QLatin1String(objectName));
    button->setIconSize({32, 32});
    button->setMinimumHeight(44);
    return button;
}
