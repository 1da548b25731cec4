// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace parlo::test {

// The bytes of a picture file of one colour, written as `format`; with
// QImage::Format_RGBA64 as `pixels` a PNG is written with 16 bits a channel.
inline QByteArray pictureBytes(int width, int height, const char *format = "PNG",
                               QColor colour = QColor(60, 120, 200),
                               QImage::Format pixels = QImage::Format_RGB32)
{
    QImage image(width, height, pixels);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace parlo::test
