// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/storage/storage_screen_state.h"

#include "platform/file_opener.h"
#include "platform/folders.h"
#include "state/app_state.h"
#include "ui/first_frame.h"
#include "utils/errors.h"
#include "utils/language_change.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace parlo {
namespace {

// Both folders are listed in one background job, and both results come back together.
struct Listing {
    QList<SavedFile> files;
    QList<SavedFile> images;
};

// An ordinary function, so the future owns its copies of the folders.
QFuture<Listing> listInBackground(QString fileFolder, QString imageFolder)
{
    return QtConcurrent::run([fileFolder, imageFolder] {
        return Listing{listSavedFiles(fileFolder, false), listSavedFiles(imageFolder, true)};
    });
}

QString openFailureText(const platform::OpenResult &result)
{
    using Outcome = platform::OpenResult::Outcome;
    // An empty string means the file opened, so `open` emits no toast.
    switch (result.outcome) {
    case Outcome::Opened:
        return {};
    case Outcome::NoProgram:
        return QCoreApplication::translate("StorageScreenState", "没有可以打开该文件的程序");
    case Outcome::NotFound:
        return QCoreApplication::translate("StorageScreenState", "文件不存在，可能已被删除");
    case Outcome::PermissionDenied:
        return QCoreApplication::translate("StorageScreenState", "没有权限打开该文件");
    case Outcome::Failed:
        // Any other failure falls through to the generic text with the platform's message
        // appended.
        break;
    }
    return QCoreApplication::translate("StorageScreenState", "打开失败：%1").arg(result.message);
}

} // namespace

StorageScreenState::StorageScreenState(QObject *parent)
    : QObject(parent), _downloadFolder(platform::downloadFolder()), _files(this), _images(this)
{
    // `scanned` notifies the heading properties, so a language change makes them translate again.
    onLanguageChange(this, [this] { emit scanned(); });
}

void StorageScreenState::setAppState(AppState *state)
{
    if (_appState == state)
        return;
    _appState = state;
    emit appStateChanged();
}

void StorageScreenState::setView(QQuickItem *view)
{
    if (_view == view)
        return;
    _view = view;
    emit viewChanged();
    // `_scanScheduled` lets only the first non-null view schedule the first scan; later views
    // never start one.
    if (_view && !_scanScheduled) {
        _scanScheduled = true;
        afterFirstFrame(_view, this, [this] { scan(); });
    }
}

void StorageScreenState::setDownloadFolder(const QString &folder)
{
    if (_downloadFolder == folder)
        return;
    _downloadFolder = folder;
    emit downloadFolderChanged();
}

QStringList StorageScreenState::folders() const
{
    QStringList folders;
    // With both folders unset, each falls back to the download folder, so the list holds one
    // entry; empty folders are left out.
    for (const QString &folder : {_fileFolder, _imageFolder}) {
        const QString shown = QDir::toNativeSeparators(folder);
        if (!shown.isEmpty() && !folders.contains(shown))
            folders << shown;
    }
    return folders;
}

QString StorageScreenState::fileHeading() const
{
    // `%n` picks the plural form from the row count.
    return QCoreApplication::translate("StorageScreenState", "文件 · %n 项", nullptr, _files.rowCount());
}

QString StorageScreenState::imageHeading() const
{
    return QCoreApplication::translate("StorageScreenState", "图片 · %n 项", nullptr, _images.rowCount());
}

void StorageScreenState::scan()
{
    // The task is not awaited; results arrive through `scanned`.
    _scan();
}

void StorageScreenState::refresh()
{
    _refresh();
}

QCoro::Task<> StorageScreenState::_refresh()
{
    const QPointer<StorageScreenState> self(this);
    // `refreshing` is cleared when this scan's task ends, even when a later scan made its result
    // obsolete.
    _setRefreshing(true);
    co_await _scan();
    if (self)
        _setRefreshing(false);
}

void StorageScreenState::_setRefreshing(bool refreshing)
{
    if (_refreshing == refreshing)
        return;
    _refreshing = refreshing;
    emit refreshingChanged();
}

QCoro::Task<> StorageScreenState::_scan()
{
    const QPointer<StorageScreenState> self(this);
    // Each call takes a new serial; after the await, only the newest scan applies its results.
    const quint64 serial = ++_scanSerial;
    const std::optional<QString> fileDir = _appState ? _appState->fileDir() : std::nullopt;
    const std::optional<QString> imageDir = _appState ? _appState->imageDir() : std::nullopt;
    // An unset folder falls back to `_downloadFolder`, which may be empty; `listSavedFiles` then
    // returns nothing.
    const QString fileFolder = fileDir.value_or(_downloadFolder);
    const QString imageFolder = imageDir.value_or(_downloadFolder);
    QFuture<Listing> listed = listInBackground(fileFolder, imageFolder);
    const Listing listing = co_await listed;
    // If this object is gone or a later scan started, the result is dropped and `_loading` stays
    // as it is.
    if (!self || serial != _scanSerial)
        co_return;
    _fileFolder = fileFolder;
    _imageFolder = imageFolder;
    _files.setFiles(listing.files);
    _images.setFiles(listing.images);
    // The rows now match the disk, so earlier deletions no longer need guarding.
    _removed.clear();
    // `_loading` only ever goes from true to false, on the first scan that applies.
    _loading = false;
    emit scanned();
}

void StorageScreenState::open(const QString &path)
{
    const QString failure = openFailureText(platform::openWithDefaultProgram(path));
    if (!failure.isEmpty())
        emit toast(failure);
}

void StorageScreenState::remove(const QString &path)
{
    if (_removed.contains(path))
        return;
    QFile file(path);
    if (!file.remove()) {
        // If the file still exists, the system's reason is shown; if not, the "already deleted"
        // text.
        const QString reason =
            file.exists()
                ? QCoreApplication::translate("StorageScreenState", "删除失败：%1").arg(file.errorString())
                : QCoreApplication::translate("StorageScreenState", "文件不存在，可能已被删除");
        emit toast(friendlyError(std::runtime_error(reason.toStdString())));
        return;
    }
    // Recorded before the scan, so a second tap on the same row before the scan ends does nothing.
    _removed.insert(path);
    scan();
}

void StorageScreenState::clearAll()
{
    _clearAll();
}

QCoro::Task<> StorageScreenState::_clearAll()
{
    const QPointer<StorageScreenState> self(this);
    // A file listed under both headings goes with the first try; the second fails quietly.
    for (const QString &path : _files.paths() + _images.paths())
        QFile::remove(path);
    // The scan and the toast follow whether or not every removal succeeded.
    co_await _scan();
    if (self)
        emit toast(QCoreApplication::translate("StorageScreenState", "已清理"));
}

} // namespace parlo
