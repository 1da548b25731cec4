#include "ui/rounded_image.h"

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
    // Local and resource pictures only: they are small and read at once.
    _show(QImage(QQmlFile::urlToLocalFileOrQrc(source)));
}

void RoundedImage::setImage(const QImage &image)
{
    if (_image == image)
        return;
    _source.clear();
    _show(image);
}

void RoundedImage::_show(QImage image)
{
    _image = std::move(image);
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
    if (_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF bounds(0, 0, width(), height());
    const QSizeF cover = QSizeF(_image.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(bounds.center() - QPointF(cover.width() / 2, cover.height() / 2), cover);

    // Filling the rounded path with the picture as brush gives antialiased
    // edges, which a clip path would not.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (cover * ratio).toSize();
    if (_scaled.size() != pixels)
        _scaled = _image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

} // namespace parlo
