// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBitArray>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// A QR code of `text`: dark modules on white with a quiet zone of four modules in
// every theme, so that a phone's camera reads it from the screen.
class QrCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Modules on a side, quiet zone included; 0 without a text.
    Q_PROPERTY(int modulesPerSide READ modulesPerSide NOTIFY textChanged)

public:
    static constexpr int quietZone = 4;

    explicit QrCode(QQuickItem *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    int modulesPerSide() const { return _side == 0 ? 0 : _side + 2 * quietZone; }

    void paint(QPainter *painter) override;

signals:
    void textChanged();

private:
    QString _text;
    int _side = 0; // without the quiet zone
    QBitArray _dark;
};

} // namespace parlo
