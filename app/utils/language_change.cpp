// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/language_change.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace parlo {
namespace {

// One filter for the whole application (a filter on the application object sees
// every event of every object), announcing its language changes.
class LanguageChangeNotifier : public QObject {
    Q_OBJECT

public:
    static LanguageChangeNotifier *instance()
    {
        // The QPointer clears if the notifier is deleted along with its application, so a later
        // call makes a new one for the current application.
        static QPointer<LanguageChangeNotifier> notifier;
        if (!notifier)
            notifier = new LanguageChangeNotifier(QCoreApplication::instance());
        return notifier;
    }

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the application's own LanguageChange counts; items and widgets receive the event
        // too and would repeat the signal. Returning false passes every event on to its target.
        if (event->type() == QEvent::LanguageChange && watched == parent())
            emit changed();
        return false;
    }

private:
    explicit LanguageChangeNotifier(QObject *application) : QObject(application)
    {
        application->installEventFilter(this);
    }
};

} // namespace

void onLanguageChange(QObject *owner, std::function<void()> changed)
{
    // With no QCoreApplication nothing is connected and `changed` never runs. Using `owner` as the
    // context ends the connection when `owner` is destroyed.
    if (QCoreApplication::instance())
        QObject::connect(LanguageChangeNotifier::instance(), &LanguageChangeNotifier::changed, owner,
                         std::move(changed));
}

void refreshOnLanguageChange(QAbstractItemModel *model)
{
    onLanguageChange(model, [model] {
        // One dataChanged spans every cell: for 3 rows and 2 columns, from (0,0) to (2,1). An
        // empty model emits nothing.
        const int rows = model->rowCount();
        if (rows > 0)
            emit model->dataChanged(model->index(0, 0), model->index(rows - 1, model->columnCount() - 1));
    });
}

} // namespace parlo

#include "language_change.moc"
