// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/storage/saved_file_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlo {

class AppState;

// The storage page: what lies in the two save folders (the download folder
// standing in for one that is not set), and opening and deleting those files.
// The folders are scanned after the first frame, on refresh and after each deletion.
class StorageScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlo::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // The system download folder; empty when there is none.
    Q_PROPERTY(
        QString downloadFolder READ downloadFolder WRITE setDownloadFolder NOTIFY downloadFolderChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY scanned)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString fileFolder READ fileFolder NOTIFY scanned)
    Q_PROPERTY(QString imageFolder READ imageFolder NOTIFY scanned)
    Q_PROPERTY(QStringList folders READ folders NOTIFY scanned)
    Q_PROPERTY(QString fileHeading READ fileHeading NOTIFY scanned)
    Q_PROPERTY(QString imageHeading READ imageHeading NOTIFY scanned)
    Q_PROPERTY(bool empty READ empty NOTIFY scanned)
    Q_PROPERTY(parlo::SavedFileListModel *files READ files CONSTANT)
    Q_PROPERTY(parlo::SavedFileListModel *images READ images CONSTANT)

public:
    explicit StorageScreenState(QObject *parent = nullptr);

    AppState *appState() const { return _appState; }
    void setAppState(AppState *state);
    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);
    QString downloadFolder() const { return _downloadFolder; }
    void setDownloadFolder(const QString &folder);
    bool loading() const { return _loading; }
    bool refreshing() const { return _refreshing; }
    QString fileFolder() const { return _fileFolder; }
    QString imageFolder() const { return _imageFolder; }
    // The folders "全部清理" empties, each once.
    QStringList folders() const;
    QString fileHeading() const;
    QString imageHeading() const;
    bool empty() const { return _files.rowCount() == 0 && _images.rowCount() == 0; }
    SavedFileListModel *files() { return &_files; }
    SavedFileListModel *images() { return &_images; }

    Q_INVOKABLE void scan();
    // A pull-down: scans with `refreshing` set.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void open(const QString &path);
    // Deletes one file without asking, then scans. A repeat for a file already
    // deleted by this screen, whose row stays until the scan ends, does nothing.
    Q_INVOKABLE void remove(const QString &path);
    // Deletes every listed file, files before images, skipping failures; then scans.
    Q_INVOKABLE void clearAll();

signals:
    void appStateChanged();
    void viewChanged();
    void downloadFolderChanged();
    void scanned();
    void refreshingChanged();
    void toast(const QString &message);

private:
    QCoro::Task<> _scan();
    QCoro::Task<> _refresh();
    QCoro::Task<> _clearAll();
    void _setRefreshing(bool refreshing);

    QPointer<AppState> _appState;
    QPointer<QQuickItem> _view;
    bool _scanScheduled = false;
    QString _downloadFolder;
    bool _loading = true;
    bool _refreshing = false;
    // Counts scans, so that a slower earlier one never overwrites a later one.
    quint64 _scanSerial = 0;
    QString _fileFolder;
    QString _imageFolder;
    SavedFileListModel _files;
    SavedFileListModel _images;
    // Deleted here since the last scan ended.
    QSet<QString> _removed;
};

} // namespace parlo
