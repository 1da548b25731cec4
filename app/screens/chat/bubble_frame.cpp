/*
 * Paints a chat bubble as one closed path of four corner arcs. The top corners and the bottom
 * corner away from the sender use the full radius, and the bottom corner on the sender's side
 * (right when mine, left otherwise) uses the smaller tail radius. Every property setter goes
 * through one template that ignores unchanged values, emits lookChanged and asks for a repaint, so
 * paint always reads the current look. The box is inset by half the stroke so the border stays
 * inside the item.
 */
#include "screens/chat/bubble_frame.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace parlo {

BubbleFrame::BubbleFrame(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Shared by all four setters, whose properties all notify through lookChanged.
template <typename T> void BubbleFrame::_set(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit lookChanged();
    update();
}

void BubbleFrame::setMine(bool mine)
{
    _set(_mine, mine);
}

void BubbleFrame::setFillColor(const QColor &color)
{
    _set(_fill, color);
}

void BubbleFrame::setBorderColor(const QColor &color)
{
    _set(_border, color);
}

void BubbleFrame::setBorderWidth(qreal width)
{
    _set(_borderWidth, width);
}

void BubbleFrame::paint(QPainter *painter)
{
    // The stroke is centred on the path: inset by half of it so it stays inside.
    const qreal inset = _borderWidth / 2;
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // Radii are clamped to half the shorter side so opposite arcs never overlap: a 30 by 24 box
    // limits both to 12, so round becomes 12 and tail stays 6.
    const qreal limit = std::min(box.width(), box.height()) / 2;
    const qreal round = std::min(radius, limit);
    const qreal tail = std::min(tailRadius, limit);
    const qreal bottomRight = _mine ? tail : round;
    const qreal bottomLeft = _mine ? round : tail;

    // Clockwise from the top left, each corner an arc of its own radius.
    QPainterPath path;
    path.moveTo(box.left() + round, box.top());
    // Qt counts angles counter-clockwise from three o'clock, so a negative sweep goes clockwise;
    // 90 to 0 traces the top-right corner down from the top edge.
    path.arcTo(QRectF(box.right() - 2 * round, box.top(), 2 * round, 2 * round), 90, -90);
    path.arcTo(QRectF(box.right() - 2 * bottomRight, box.bottom() - 2 * bottomRight, 2 * bottomRight,
                      2 * bottomRight),
               0, -90);
    path.arcTo(QRectF(box.left(), box.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
    path.arcTo(QRectF(box.left(), box.top(), 2 * round, 2 * round), 180, -90);
    path.closeSubpath();

    painter->setRenderHint(QPainter::Antialiasing);
    // A zero width draws no outline, since a zero-width QPen would draw a one-pixel cosmetic line.
    painter->setPen(_borderWidth > 0 ? QPen(_border, _borderWidth) : QPen(Qt::NoPen));
    painter->setBrush(_fill);
    painter->drawPath(path);
}

} // namespace parlo
