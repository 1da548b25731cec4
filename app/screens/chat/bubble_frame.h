#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// A message bubble's rounded frame whose bottom corner on the sender's side is
// much less rounded. Painted as one item: a long chat makes many of them, and a
// shape of path elements costs a dozen objects each.
class BubbleFrame : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY lookChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY lookChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY lookChanged)

public:
    static constexpr qreal radius = 20;
    static constexpr qreal tailRadius = 6;

    explicit BubbleFrame(QQuickItem *parent = nullptr);

    bool mine() const { return _mine; }
    void setMine(bool mine);
    QColor fillColor() const { return _fill; }
    void setFillColor(const QColor &color);
    QColor borderColor() const { return _border; }
    void setBorderColor(const QColor &color);
    qreal borderWidth() const { return _borderWidth; }
    void setBorderWidth(qreal width);

    void paint(QPainter *painter) override;

signals:
    void lookChanged();

private:
    template <typename T> void _set(T &field, const T &value);

    bool _mine = false;
    QColor _fill;
    QColor _border = Qt::transparent;
    qreal _borderWidth = 0;
};

} // namespace parlo
