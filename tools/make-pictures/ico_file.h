#pragma once

#include <QByteArray>
#include <QList>
#include <QImage>

// Builds a Windows .ico file from square images of 1 to 256 pixels.
// Images of 256 pixels are stored as PNG data (smaller, and what Windows
// expects at that size); smaller ones as 32-bit BGRA DIBs with an AND mask,
// which every reader understands. Returns an empty array for an image it
// cannot store.
QByteArray makeIcoFile(const QList<QImage> &images);
