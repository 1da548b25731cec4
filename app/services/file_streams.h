// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/download_sink.h"
#include "network/upload_source.h"
#include "services/file_content.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QStringList>
#include <memory>

namespace parlo {

// A file sealed under its file key while it is uploaded: the same bytes as one sealed
// box (nonce | ciphertext | tag), made a piece at a time on a worker thread, so no
// encrypted copy of the whole file is ever held. A file on disk is read as it is sealed.
// A piece that cannot be read fails with the reader's ApiException.
class SealingSource final : public UploadSource {
public:
    SealingSource(const FileContent &plaintext, QByteArray fileKey);

    qint64 size() const override;
    QFuture<QByteArray> next() override;

    struct State;

private:
    QByteArray _buffer(qsizetype size);

    std::shared_ptr<State> _state;
    qsizetype _offset = 0;
    bool _started = false;
    bool _done = false;
};

// A sealed box opened while it arrives, on a worker thread: into memory, or into a new file
// that gets its name only once the whole box has verified, so that a box that is short,
// damaged or abandoned leaves no file under any name (PendingFile). Plaintext in memory
// only leaves through `finish`, once the whole box has verified.
class OpeningSink final : public DownloadSink {
    Q_OBJECT
public:
    // Into memory.
    explicit OpeningSink(QByteArray fileKey, QObject *parent = nullptr);
    // Into a new file of the first of `folders` that takes one (empty entries are skipped);
    // a folder that fails on the way hands the file on to the next. Raises ApiException
    // naming the last folder tried and why when none takes it.
    OpeningSink(QByteArray fileKey, QStringList folders, QObject *parent = nullptr);

    void start(qint64 offset, qint64 size) override;
    void write(QByteArray bytes) override;
    bool full() const override;
    // The rest of the box in a file, read on the worker thread when the box is finished.
    void writeFile(QString path);

    // After the last write, into memory: the plaintext, or a raised CryptoAuthenticationError.
    QCoro::Task<QByteArray> finish();
    // After the last write, into a file: the file named after `name`, under a free name in
    // its folder; the path. Raises CryptoAuthenticationError when the box does not open,
    // ApiException when no folder takes the file.
    QCoro::Task<QString> publish(QString name);

    struct State;

private:
    void _launch();

    std::shared_ptr<State> _state;
    QList<QByteArray> _pending;
    qsizetype _pendingSize = 0;
    QFuture<void> _job;
    QFutureWatcher<void> _watcher;
    bool _busy = false;
};

} // namespace parlo
