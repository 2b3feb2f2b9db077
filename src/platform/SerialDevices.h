#pragma once

#include <QStringList>

// The serial devices present on this machine, the stable /dev/serial/by-id names first (ttyUSB numbers
// change between boots), then the plain device files.
QStringList PresentSerialDevices();
