// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/trust/qr_code.h"

#include <QPainter>
#include <algorithm>
#include <memory>
#include <qrencode.h>

namespace parlo {

QrCode::QrCode(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setFillColor(Qt::white);
}

void QrCode::setText(const QString &text)
{
    if (_text == text)
        return;
    _text = text;
    _side = 0;
    _dark.clear();
    const QByteArray bytes = text.toUtf8();
    // Medium error correction: a screen photographed at an angle still reads.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        bytes.isEmpty() ? nullptr : QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (code) {
        _side = code->width;
        _dark.resize(_side * _side);
        for (int i = 0; i < _side * _side; ++i)
            _dark.setBit(i, code->data[i] & 1);
    }
    emit textChanged();
    update();
}

void QrCode::paint(QPainter *painter)
{
    if (_side == 0)
        return;
    // Whole pixels per module, centred: blurred module edges make a code hard to read.
    const int total = modulesPerSide();
    const int module = std::max(1, int(std::min(width(), height())) / total);
    const int origin = (int(std::min(width(), height())) - module * total) / 2 + module * quietZone;
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int y = 0; y < _side; ++y)
        for (int x = 0; x < _side; ++x)
            if (_dark.testBit(y * _side + x))
                painter->drawRect(origin + x * module, origin + y * module, module, module);
}

} // namespace parlo
