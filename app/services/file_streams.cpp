// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/file_streams.h"

#include "crypto/gcm_stream.h"
#include "crypto/primitives.h"
#include "platform/pending_file.h"
#include "platform/storage_error.h"
#include "services/file_saving.h"
#include "utils/errors.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QList>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>
#include <exception>

namespace parlo {

namespace {

// Large enough that handing pieces between threads costs nothing worth counting,
// small enough to come from reused memory.
constexpr qsizetype piece = qsizetype(2) << 20;
// Received bytes waiting for the worker, beyond which the download pauses. They wait as
// the pieces they came in: one growing buffer would be fresh memory again and again.
constexpr qsizetype waitingLimit = qsizetype(4) << 20;

} // namespace

// Touched by one worker job at a time; the next piece is asked for only once the last is done.
struct SealingSource::State {
    State(const FileContent &content, const QByteArray &key)
        : size(content.size()), reader(content.reader()), nonce(crypto::randomBytes(crypto::nonceSize)),
          stream(key, nonce, crypto::AesGcmStream::Direction::Seal)
    {
    }

    qint64 size;
    std::unique_ptr<ContentReader> reader;
    QByteArray nonce;
    crypto::AesGcmStream stream;
    // Pieces are written into buffers that the socket has let go of: fresh memory for
    // every piece would cost a page fault per 4 KiB.
    QList<QByteArray> buffers;
};

SealingSource::SealingSource(const FileContent &plaintext, QByteArray fileKey)
    : _state(std::make_shared<State>(plaintext, fileKey))
{
    crypto::wipe(fileKey);
}

qint64 SealingSource::size() const
{
    return _state->size + crypto::sealOverhead;
}

QFuture<QByteArray> SealingSource::next()
{
    if (_done)
        return QtFuture::makeReadyFuture(QByteArray());
    const qsizetype offset = _offset;
    const qsizetype length = std::min(piece, qsizetype(_state->size) - offset);
    const bool first = !_started;
    const bool last = offset + length == _state->size;
    _offset += length;
    _started = true;
    _done = last;
    const qsizetype head = first ? crypto::nonceSize : 0;
    const QByteArray out = _buffer(head + length + (last ? crypto::tagSize : 0));
    // Written through a pointer taken while the buffer was still unshared: the worker's
    // copy must not detach.
    char *target = const_cast<char *>(out.constData());
    return QtConcurrent::run([state = _state, out, target, length, head, first, last] {
        if (first)
            std::memcpy(target, state->nonce.constData(), crypto::nonceSize);
        // Read from disk straight into the piece and sealed where it lies.
        const char *plain = state->reader->read(target + head, length);
        state->stream.update(plain, target + head, length);
        if (last)
            std::memcpy(target + head + length, state->stream.tag().constData(), crypto::tagSize);
        return out;
    });
}

// Only the source and the socket share a piece; once the socket is done with it,
// the source holds the only reference.
QByteArray SealingSource::_buffer(qsizetype size)
{
    QList<QByteArray> &buffers = _state->buffers;
    const auto free =
        std::find_if(buffers.begin(), buffers.end(), [](const QByteArray &b) { return b.isDetached(); });
    QByteArray &buffer = free != buffers.end() ? *free : buffers.emplace_back();
    buffer.resize(size);
    buffer.data(); // still unshared here, so this never copies
    return buffer;
}

// The opener and the file are touched by one worker job at a time; `error` is written by a
// job and read on the UI thread only after that job has finished.
struct OpeningSink::State {
    explicit State(QByteArray fileKey) : key(std::move(fileKey)) {}
    ~State() { crypto::wipe(key); }

    void feed(const QByteArray &bytes)
    {
        if (error)
            return;
        try {
            if (!opener)
                opener = std::make_unique<crypto::SealedBoxOpener>(key, -1);
            opener->feed(bytes.constData(), bytes.size());
            if (file)
                writeOut(opener->takeUnverified());
        } catch (...) {
            error = std::current_exception();
        }
    }

    // Once the box has verified: the plaintext in memory, or the rest of it written out.
    QByteArray finish()
    {
        if (error)
            std::rethrow_exception(error);
        if (!opener)
            opener = std::make_unique<crypto::SealedBoxOpener>(key, -1);
        QByteArray plaintext = opener->finish();
        if (!file)
            return plaintext;
        writeOut(std::move(plaintext));
        return {};
    }

    void feedFile()
    {
        QFile source(sourceFile);
        if (!source.open(QIODevice::ReadOnly) && !error)
            error = std::make_exception_ptr(
                StorageError(QCoreApplication::translate("FileStreams", "无法读取缓存的文件")));
        QByteArray buffer(piece, Qt::Uninitialized);
        while (source.isOpen() && !source.atEnd() && !error) {
            const qint64 got = source.read(buffer.data(), piece);
            if (got <= 0) {
                error = std::make_exception_ptr(
                    StorageError(QCoreApplication::translate("FileStreams", "无法读取缓存的文件")));
                break;
            }
            feed(QByteArray::fromRawData(buffer.constData(), qsizetype(got)));
        }
    }

    void writeOut(QByteArray plaintext)
    {
        onFile([&] { file->write(plaintext); });
        written += plaintext.size();
        crypto::wipe(plaintext);
    }

    QString publish(const QString &name)
    {
        QString path;
        onFile([&] { path = publishUnique(*file, folder, name); });
        return path;
    }

    // Runs `step` on the file; when its folder fails it, the file moves on to the next
    // folder that takes it, and the step runs there.
    template <typename Step> void onFile(Step step)
    {
        for (;;) {
            try {
                step();
                return;
            } catch (const StorageError &e) {
                failure = QString::fromUtf8(e.what());
            }
            moveOn();
        }
    }

    // To the next folder that takes a new file, with what was written so far. Raises
    // ApiException naming the last folder tried and why when none is left.
    void moveOn()
    {
        while (!spareFolders.isEmpty()) {
            const QString next = spareFolders.takeFirst();
            if (next.isEmpty())
                continue;
            try {
                auto moved = std::make_unique<PendingFile>(next);
                if (file)
                    file->copyInto(*moved, written);
                file = std::move(moved);
                folder = next;
                return;
            } catch (const StorageError &e) {
                failure = QString::fromUtf8(e.what());
            }
        }
        // Shown as it is, however long the path.
        throw ApiException(failure);
    }

    QByteArray key;
    std::unique_ptr<crypto::SealedBoxOpener> opener;
    std::unique_ptr<PendingFile> file; // none: into memory
    QString folder;
    QStringList spareFolders; // where the file goes on when its folder fails it
    QString sourceFile;       // the rest of the box, when it lies in a file
    qint64 written = 0;
    QString failure = QCoreApplication::translate("FileStreams", "无法保存文件");
    std::exception_ptr error;
};

namespace {

struct Opened {
    QByteArray plaintext;
    QString path; // of the file, once named
    std::exception_ptr error;
};

// Ends the box on a worker thread, and names the file when there is one.
QFuture<Opened> openLast(std::shared_ptr<OpeningSink::State> state, QList<QByteArray> rest, QString name)
{
    return QtConcurrent::run([state = std::move(state), rest = std::move(rest), name = std::move(name)] {
        Opened result;
        for (const QByteArray &piece : rest)
            state->feed(piece);
        if (!state->sourceFile.isEmpty())
            state->feedFile();
        try {
            result.plaintext = state->finish();
            if (state->file)
                result.path = state->publish(name);
        } catch (...) {
            result.error = std::current_exception();
        }
        state->opener.reset();
        state->file.reset();
        return result;
    });
}

// Lambdas are built outside the coroutine: g++ 12 destroys values moved into a lambda
// within a co_await expression twice.
QCoro::Task<Opened> openRest(std::shared_ptr<OpeningSink::State> state, QList<QByteArray> rest,
                             QFuture<void> running, QString name)
{
    co_await running;
    Opened opened = co_await openLast(std::move(state), std::move(rest), std::move(name));
    if (opened.error)
        std::rethrow_exception(opened.error);
    co_return opened;
}

QCoro::Task<QByteArray> plaintextOf(QCoro::Task<Opened> opening)
{
    co_return (co_await std::move(opening)).plaintext;
}

QCoro::Task<QString> pathOf(QCoro::Task<Opened> opening)
{
    co_return (co_await std::move(opening)).path;
}

} // namespace

OpeningSink::OpeningSink(QByteArray fileKey, QObject *parent)
    : DownloadSink(parent), _state(std::make_shared<State>(std::move(fileKey)))
{
    connect(&_watcher, &QFutureWatcher<void>::finished, this, [this] {
        _busy = false;
        _launch();
        if (!full())
            emit drained();
    });
}

OpeningSink::OpeningSink(QByteArray fileKey, QStringList folders, QObject *parent)
    : OpeningSink(std::move(fileKey), parent)
{
    _state->spareFolders = std::move(folders);
    _state->moveOn();
}

void OpeningSink::start(qint64, qint64 size)
{
    // Memory is laid out once when the size is known; a file takes the pieces as they come.
    if (!_state->opener && !_busy)
        _state->opener = std::make_unique<crypto::SealedBoxOpener>(_state->key, _state->file ? -1 : size);
}

void OpeningSink::writeFile(QString path)
{
    _state->sourceFile = std::move(path);
}

void OpeningSink::write(QByteArray bytes)
{
    _pendingSize += bytes.size();
    _pending.append(std::move(bytes));
    _launch();
}

bool OpeningSink::full() const
{
    return _pendingSize >= waitingLimit;
}

void OpeningSink::_launch()
{
    if (_pending.isEmpty() || _busy)
        return;
    _busy = true;
    _pendingSize = 0;
    _job = QtConcurrent::run([state = _state, pieces = std::exchange(_pending, {})] {
        for (const QByteArray &piece : pieces)
            state->feed(piece);
    });
    _watcher.setFuture(_job);
}

QCoro::Task<QByteArray> OpeningSink::finish()
{
    _pendingSize = 0;
    return plaintextOf(openRest(_state, std::exchange(_pending, {}), _job, QString()));
}

QCoro::Task<QString> OpeningSink::publish(QString name)
{
    _pendingSize = 0;
    return pathOf(openRest(_state, std::exchange(_pending, {}), _job, std::move(name)));
}

} // namespace parlo
