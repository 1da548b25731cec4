// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/language_change.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>

namespace parlo {
namespace {

// Watches the application object; a child of the owner, so it goes with it.
class LanguageChangeFilter : public QObject {
public:
    LanguageChangeFilter(QObject *owner, std::function<void()> changed)
        : QObject(owner), _changed(std::move(changed))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            _changed();
        return false;
    }

private:
    std::function<void()> _changed;
};

} // namespace

void onLanguageChange(QObject *owner, std::function<void()> changed)
{
    if (QCoreApplication::instance())
        new LanguageChangeFilter(owner, std::move(changed));
}

void refreshOnLanguageChange(QAbstractItemModel *model)
{
    onLanguageChange(model, [model] {
        const int rows = model->rowCount();
        if (rows > 0)
            emit model->dataChanged(model->index(0, 0), model->index(rows - 1, model->columnCount() - 1));
    });
}

} // namespace parlo
