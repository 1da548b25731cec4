// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QAbstractItemModel;

namespace parlo {

// Calls `changed` whenever the application's translations change (the
// application receives QEvent::LanguageChange), for as long as `owner` lives.
// For texts that C++ computes and a view holds: they are computed again.
void onLanguageChange(QObject *owner, std::function<void()> changed);

// A list whose rows hold translated texts announces every row changed.
void refreshOnLanguageChange(QAbstractItemModel *model);

} // namespace parlo
