// Loads a Windows icon file with its transparency mask applied.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

// Qt's icon reader leaves the 1-bit mask of a 24-bit image unused, so the masked-out pixels
// (black in the file, as Windows wants them) would show. These apply the mask themselves.
QImage IconImageFromData(const QByteArray& ico);
QIcon LoadIconFile(const QString& path);
