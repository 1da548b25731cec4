// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/download_sink.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>

namespace parlo {

// The sealed files of downloads through the server that broke off, kept as far as they
// came in one account's cache folder (ciphertext only), so that the next attempt at the
// same file asks only for the rest.
class PartialDownloads {
public:
    explicit PartialDownloads(QString folder) : _folder(std::move(folder)) {}

    QString pathOf(qint64 fileId) const;
    // For a file that no message offers any more.
    void remove(qint64 fileId) const;
    // Removes those that have not grown for a week.
    void removeStale() const;
    // Removes them all, with the folder.
    void removeAll() const;

private:
    QString _folder;
};

// Appends a download's body to its partial file as it arrives, from where the answer
// begins: the bytes already there are kept for the rest of the same file, and dropped for
// an answer that brings the whole file again. The pieces are written on a worker thread,
// so that the UI thread never waits on the disk.
class PartialFileSink final : public DownloadSink {
    Q_OBJECT
public:
    explicit PartialFileSink(const QString &path);
    // Waits for a piece still being written.
    ~PartialFileSink() override;

    // The bytes already there, from which on to ask.
    qint64 held() const { return _held; }

    void start(qint64 offset, qint64 size) override;
    void write(QByteArray bytes) override;
    bool full() const override;

    // After the download, once every piece is written: raises ApiException when not all
    // of it could be kept.
    QCoro::Task<> finish();

private:
    // Used by the worker while a job runs, and by this thread otherwise.
    struct Disk {
        QFile file;
        QString failure; // empty while all is well
        void fail(const QString &reason);
    };

    void _launch();

    Disk _disk;
    qint64 _held = 0;
    QList<QByteArray> _pending;
    qsizetype _pendingSize = 0;
    QFuture<void> _job;
    QFutureWatcher<void> _watcher;
};

} // namespace parlo
