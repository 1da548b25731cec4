// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace parlo {

// The conversations whose display name or user name holds `query`, ignoring
// letter case; a blank query lets every row through. Each change of the query
// removes and inserts rows rather than resetting, so the rows that stay keep
// their delegates.
class ConversationFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home screen's state owns the filter")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QString query() const { return _query; }
    void setQuery(const QString &query);

signals:
    void queryChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString _query;
    QString _needle; // the query trimmed
};

} // namespace parlo
