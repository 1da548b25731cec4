// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/home/conversation_filter_model.h"

#include "screens/home/conversation_list_model.h"

namespace parlo {

// Every edit is reported as a query change. The rows are filtered again only when the trimmed text
// differs, so adding a trailing space keeps the list as it is.
void ConversationFilterModel::setQuery(const QString &query)
{
    if (_query == query)
        return;
    _query = query;
    emit queryChanged();
    const QString needle = query.trimmed();
    if (needle == _needle)
        return;
    _needle = needle;
    invalidateFilter();
}

bool ConversationFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // A blank query, including one of spaces only, lets every row through.
    if (_needle.isEmpty())
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    for (const int role : {ConversationListModel::DisplayNameRole, ConversationListModel::UsernameRole}) {
        // Case-insensitive matching folds case, so "ÉMILE" finds "émile"; Chinese matches as is.
        if (row.data(role).toString().contains(_needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace parlo
