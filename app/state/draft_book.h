// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

namespace parlo {

// What was typed and not yet sent in each conversation, kept while the session lasts,
// so that a chat view built again (another layout, a page opened anew) shows it again.
class DraftBook {
public:
    QString text(const QString &conversation) const { return _texts.value(conversation); }
    void setText(const QString &conversation, const QString &text)
    {
        if (text.isEmpty())
            _texts.remove(conversation);
        else
            _texts.insert(conversation, text);
    }
    void clear() { _texts.clear(); }

private:
    QHash<QString, QString> _texts;
};

} // namespace parlo
