// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rounded_image.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQmlFile>
#include <QQuickWindow>

namespace parlo {

RoundedImage::RoundedImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setSource(const QUrl &source)
{
    if (_source == source)
        return;
    _source = source;
    // Local and resource pictures only. Only the header is read here; the picture is
    // decoded at the size it is drawn, so a large icon never stays whole in memory.
    _file = QQmlFile::urlToLocalFileOrQrc(source);
    _show({}, QImageReader(_file).size());
}

void RoundedImage::setImage(const QImage &image)
{
    if (_image == image)
        return;
    _source.clear();
    _file.clear();
    _show(image, image.size());
}

void RoundedImage::_show(QImage image, QSize natural)
{
    _image = std::move(image);
    _natural = natural;
    _scaled = {};
    emit sourceChanged();
    update();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(_radius, radius))
        return;
    _radius = radius;
    emit radiusChanged();
    update();
}

void RoundedImage::paint(QPainter *painter)
{
    if (!ready() || width() <= 0 || height() <= 0)
        return;
    const QRectF bounds(0, 0, width(), height());
    const QSizeF cover = QSizeF(_natural).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(bounds.center() - QPointF(cover.width() / 2, cover.height() / 2), cover);

    // Filling the rounded path with the picture as brush gives antialiased
    // edges, which a clip path would not.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (cover * ratio).toSize();
    if (_scaled.size() != pixels)
        _scaled = _picture(pixels);
    QTransform toTarget;
    toTarget.translate(target.x(), target.y());
    toTarget.scale(1 / ratio, 1 / ratio);
    QBrush brush(_scaled);
    brush.setTransform(toTarget);
    QPainterPath shape;
    shape.addRoundedRect(bounds, _radius, _radius);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(shape);
}

QImage RoundedImage::_picture(QSize pixels) const
{
    if (!_image.isNull())
        return _image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImageReader reader(_file);
    reader.setScaledSize(pixels);
    return reader.read();
}

} // namespace parlo
