// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>

namespace parlo {

// Takes a download's body as it arrives, instead of one buffer at the end.
class DownloadSink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Once, before the first bytes: where in the whole file the body begins (past 0 only
    // for the answer to a range request), and the announced size of the body, or -1.
    virtual void start(qint64 offset, qint64 size) = 0;
    // The next bytes of the body, in order.
    virtual void write(QByteArray bytes) = 0;
    // True while it holds enough bytes it has not dealt with yet; the download then
    // reads no more until `drained`.
    virtual bool full() const = 0;

signals:
    void drained();
};

} // namespace parlo
