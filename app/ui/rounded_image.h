// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// A picture scaled to cover the item and clipped to a rounded rectangle with
// smooth edges (a radius of half the size gives a circle). Painted in software,
// so it looks the same on every scene-graph backend.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // A picture already in memory (an avatar), instead of a source.
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY sourceChanged)
    // The picture's own size in pixels; empty until it is known.
    Q_PROPERTY(QSize naturalSize READ naturalSize NOTIFY sourceChanged)

public:
    explicit RoundedImage(QQuickItem *parent = nullptr);

    QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    // Null for a picture read from `source`.
    QImage image() const { return _image; }
    void setImage(const QImage &image);
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);
    bool ready() const { return _natural.isValid(); }
    QSize naturalSize() const { return _natural; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void radiusChanged();

private:
    void _show(QImage image, QSize natural);
    QImage _picture(QSize pixels) const;

    QUrl _source;
    QString _file;
    QImage _image;
    QSize _natural;
    QImage _scaled; // the picture at the size last painted
    qreal _radius = 0;
};

} // namespace parlo
