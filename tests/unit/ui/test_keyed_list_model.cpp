// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace parlo;

namespace {

// "key=value": the value changes without the row's identity.
struct Row {
    QString key;
    QString value;
    // Defaulted equality compares key and value alike, so a changed value makes an unequal Row.
    bool operator==(const Row &) const = default;
};

// Parses space-separated "key=value" tokens in order. Empty tokens are skipped, so an empty spec
// gives no rows, and a token without "=" gets an empty value.
QList<Row> rowsOf(const QString &spec)
{
    QList<Row> rows;
    for (const QString &part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(QLatin1Char('='));
        rows.append({kv.first(), kv.value(1)});
    }
    return rows;
}

class Model : public KeyedListModel<Row> {
public:
    // Rows are matched by key alone, so a row whose value changes keeps its identity.
    void apply(const QString &spec)
    {
        _replaceRows(rowsOf(spec), [](const Row &row) { return row.key; });
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // A null row, where the index names none, and any role but display give an empty QVariant.
        const Row *row = rowAt(index);
        return row && role == Qt::DisplayRole ? QVariant(row->key + QLatin1Char('=') + row->value)
                                              : QVariant();
    }
    // Rebuilds the spec text from the model, so a test can compare it with the list it applied.
    QString shown() const
    {
        QStringList all;
        for (int i = 0; i < rowCount(); ++i)
            all << data(index(i), Qt::DisplayRole).toString();
        return all.join(QLatin1Char(' '));
    }
};

} // namespace

class TestKeyedListModel : public QObject {
    Q_OBJECT

private slots:
    // Any list follows any other, with signals a view can follow (the tester checks each),
    // and rows that stay keep their identity.
    void followsTheFreshList_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("first fill") << ""
                                    << "a=1 b=1 c=1";
        QTest::newRow("all gone") << "a=1 b=1 c=1"
                                  << "";
        QTest::newRow("runs inserted around held rows") << "b=1 d=1"
                                                        << "a=1 x=1 b=1 c=1 y=1 d=1 z=1";
        QTest::newRow("runs removed") << "a=1 b=1 c=1 d=1 e=1 f=1"
                                      << "c=1 f=1";
        QTest::newRow("reordered and changed") << "a=1 b=1 c=1"
                                               << "c=2 a=1 b=3";
        QTest::newRow("removed, moved and inserted") << "a=1 b=1 c=1 d=1"
                                                     << "d=1 n=1 b=2 m=1";
        // Key b appears twice. Both rows must be shown, and the held b index must still lead to a
        // row keyed b.
        QTest::newRow("a key listed twice") << "a=1 b=1"
                                            << "b=1 a=1 b=2";
    }

    void followsTheFreshList()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        Model model;
        model.apply(before);
        // The tester is attached after the first fill, so it watches the change to the fresh list;
        // QtTest mode turns each inconsistent signal into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<std::pair<QPersistentModelIndex, QString>> held;
        // Each persistent index is paired with the key its row had before, taken from the parsed
        // spec because the model's rows match it in order.
        for (int i = 0; i < model.rowCount(); ++i)
            held.append({QPersistentModelIndex(model.index(i)), rowsOf(before).at(i).key});

        model.apply(after);

        // Equal text means the model holds exactly the fresh rows in the fresh order, values
        // included.
        QCOMPARE(model.shown(), after);
        // A row whose key stays is the same row, wherever it went; the others are gone.
        const QList<Row> fresh = rowsOf(after);
        for (const auto &[index, key] : std::as_const(held)) {
            const bool stays =
                std::any_of(fresh.cbegin(), fresh.cend(), [&](const Row &row) { return row.key == key; });
            // A held index must be valid exactly when its key survives, and a surviving one must
            // still show that key, the part before "=".
            QCOMPARE(index.isValid(), stays);
            if (stays)
                QCOMPARE(index.data().toString().section(QLatin1Char('='), 0, 0), key);
        }
    }

    // A long list's first fill reaches the views as one insertion, not one per row.
    void aFirstFillIsOneInsertion()
    {
        Model model;
        // The spy counts every rowsInserted emission, so one insertion per row would give 1000.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QStringList spec;
        for (int i = 0; i < 1000; ++i)
            spec << QStringLiteral("k%1=v").arg(i);
        model.apply(spec.join(QLatin1Char(' ')));
        QCOMPARE(model.rowCount(), 1000);
        QCOMPARE(inserted.size(), 1);
    }
};

QTEST_MAIN(TestKeyedListModel)
#include "test_keyed_list_model.moc"
