// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace parlo {

class ToastAttached;

// The short floating messages of one window. Each stays for `duration`, then
// leaves; messages asked for meanwhile wait their turn, none is cut short.
// In QML: `Toast.show(text)` from any item shows it in that item's window.
class ToastQueue : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Toast)
    QML_UNCREATABLE("Each window owns its toast queue; use Toast.show() or Toast.queue")
    QML_ATTACHED(parlo::ToastAttached)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    // The height at the bottom of the window that toasts keep clear of, so that they
    // never hide what is being typed there.
    Q_PROPERTY(
        qreal bottomClearance READ bottomClearance WRITE setBottomClearance NOTIFY bottomClearanceChanged)

public:
    static constexpr int defaultDuration = 4000;
    // Time for the view to fade the leaving toast out before the next one comes.
    static constexpr int leaveDuration = 200;

    explicit ToastQueue(QObject *parent = nullptr);

    // The queue of `window`, created on first use.
    static ToastQueue *of(QQuickWindow *window);
    static ToastAttached *qmlAttachedProperties(QObject *object);

    QString text() const { return _text; }
    bool showing() const { return _showing; }
    int duration() const { return _duration; }
    void setDuration(int ms);
    qreal bottomClearance() const { return _bottomClearance; }
    void setBottomClearance(qreal height);

    Q_INVOKABLE void show(const QString &message);

signals:
    void textChanged();
    void showingChanged();
    void durationChanged();
    void bottomClearanceChanged();

private:
    enum class Phase { Idle, Showing, Leaving };

    void _present(const QString &message);
    void _onTimer();

    QQueue<QString> _pending;
    QString _text;
    bool _showing = false;
    int _duration = defaultDuration;
    qreal _bottomClearance = 0;
    Phase _phase = Phase::Idle;
    QTimer _timer;
};

// `Toast.queue` and `Toast.show()` for the window that holds the object.
class ToastAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(parlo::ToastQueue *queue READ queue NOTIFY queueChanged)

public:
    explicit ToastAttached(QObject *attachee);

    ToastQueue *queue() const;
    Q_INVOKABLE void show(const QString &message) const;

signals:
    void queueChanged();

private:
    QPointer<QQuickItem> _item;
    QPointer<QQuickWindow> _window;
};

} // namespace parlo
