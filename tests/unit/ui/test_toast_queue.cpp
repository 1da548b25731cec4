// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toast_queue.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace parlo;

namespace {

// What the view is told, in order, with the time each toast spent on screen.
struct Recorder {
    // Texts in the order showingChanged reported them becoming visible, read from the queue at
    // that moment, so two equal texts in a row give two entries.
    QStringList shown;
    // One entry per hide, measured from the matching show. Its length therefore counts the toasts
    // that have fully left the screen.
    QList<qint64> onScreenMs;
    QElapsedTimer since;

    explicit Recorder(ToastQueue &queue)
    {
        // The queue is the context object, so the connection ends with the queue. The handler
        // reads showing() and text() when the signal fires, so it records the state as it was on
        // that change.
        QObject::connect(&queue, &ToastQueue::showingChanged, &queue, [this, &queue] {
            if (queue.showing()) {
                shown.append(queue.text());
                since.start();
            } else {
                onScreenMs.append(since.elapsed());
            }
        });
    }
};

} // namespace

class TestToastQueue : public QObject {
    Q_OBJECT

private slots:
    // A queue built without setDuration keeps each toast up for 4000 ms.
    void staysFourSecondsByDefault() { QCOMPARE(ToastQueue().duration(), 4000); }

    void queuedToastsFollowOneAnotherUncut_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("three in quick succession") << QStringList{"一", "二", "三"};
        // Equal texts queued back to back must each be shown and timed, not merged into one.
        QTest::newRow("the same text twice") << QStringList{"已复制", "已复制"};
    }
    void queuedToastsFollowOneAnotherUncut()
    {
        QFETCH(QStringList, messages);
        ToastQueue queue;
        queue.setDuration(150);
        Recorder recorder(queue);
        for (const QString &message : messages)
            queue.show(message);
        // Only the first message is visible right after the calls; the others wait their turn
        // instead of replacing it.
        QCOMPARE(recorder.shown, QStringList{messages.first()});
        // Waits until every toast has gone. With 150 ms each, three toasts take at least 450 ms,
        // well inside the 5000 ms limit.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.onScreenMs.size(), messages.size(), 5000);
        QCOMPARE(recorder.shown, messages);
        for (const qint64 ms : recorder.onScreenMs)
            QVERIFY2(ms >= 150, "a toast left before its time");
        QVERIFY(!queue.showing());
    }

    // Once showing() turns false the toast is still on its way out. A show() asked for then must
    // not appear at once; it follows after the exit.
    void toastAskedForWhileLeavingWaits()
    {
        ToastQueue queue;
        queue.setDuration(50);
        Recorder recorder(queue);
        queue.show(QStringLiteral("first"));
        QTRY_VERIFY(!queue.showing());
        queue.show(QStringLiteral("second"));
        QVERIFY(!queue.showing());
        QTRY_COMPARE(recorder.shown, (QStringList{"first", "second"}));
    }

    void oneQueuePerWindow()
    {
        QQuickWindow first;
        QQuickWindow second;
        // of() gives one queue per window, the same one on each call, a different one for another
        // window, and null for no window.
        ToastQueue *queue = ToastQueue::of(&first);
        QVERIFY(queue);
        QCOMPARE(ToastQueue::of(&first), queue);
        QVERIFY(ToastQueue::of(&second) != queue);
        QCOMPARE(ToastQueue::of(nullptr), nullptr);

        // An item reaches the queue of the window it is in, once it is in one.
        QQuickItem item;
        // An item not yet in any window has no queue. A show() made then is dropped, as the
        // "hello" check below confirms.
        auto *attached = qobject_cast<ToastAttached *>(ToastQueue::qmlAttachedProperties(&item));
        QVERIFY(attached);
        QCOMPARE(attached->queue(), nullptr);
        attached->show(QStringLiteral("nowhere to go"));
        item.setParentItem(second.contentItem());
        QCOMPARE(attached->queue(), ToastQueue::of(&second));
        attached->show(QStringLiteral("hello"));
        QCOMPARE(ToastQueue::of(&second)->text(), "hello");
        // The message went only to the second window; the first window's queue stays idle.
        QVERIFY(!queue->showing());
    }
};

QTEST_MAIN(TestToastQueue)
#include "test_toast_queue.moc"
