// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal_color_scheme.h"
#include "platform/system_theme.h"
#include "test_paths.h"
#include "theme.h"
#include "ui/theme_provider.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMetaProperty>
#include <QPalette>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

using namespace parlo;

namespace {

// Reads each property declared on AppColors itself in declaration order, since propertyOffset
// skips inherited ones, and pairs its name with its colour as QRgb.
QList<QPair<QByteArray, QRgb>> entries(const AppColors &colors)
{
    QList<QPair<QByteArray, QRgb>> out;
    const QMetaObject &meta = AppColors::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        out.append({meta.property(i).name(), meta.property(i).readOnGadget(&colors).value<QColor>().rgba()});
    return out;
}

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");

// The desktop's settings portal as a desktop that prefers `scheme` (1 dark, 2 light)
// and `contrast` (1 higher) serves it.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The bus connection is kept so that announce can send SettingChanged signals later.
    explicit FakeSettingsPortal(QDBusConnection bus) : _bus(std::move(bus)) {}

    // Atomic because Read runs on the portal's thread while announce stores from the test thread.
    std::atomic<uint> scheme = 1;
    std::atomic<uint> contrast = 0;

    // Stores the value before signalling, so a Read prompted by the signal already sees it. The
    // signal carries the value wrapped only once.
    void announce(const QString &key, uint value)
    {
        (key == contrastKey ? contrast : scheme) = value;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, portalInterface, "SettingChanged");
        signal << appearance << key << QVariant::fromValue(QDBusVariant(value));
        _bus.send(signal);
    }

public slots:
    // The portal wraps the value in a second variant.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        // Any other group or key reads as 0.
        const uint value = group != appearance     ? 0u
                           : key == colorSchemeKey ? scheme.load()
                           : key == contrastKey    ? contrast.load()
                                                   : 0u;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }

private:
    QDBusConnection _bus;
};

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void paletteEntriesInOrder_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QList<QRgb>>("values");
        QTest::newRow("light") << false
                               << QList<QRgb>{0xFFF9F9FB, 0xFFF4F4F6, 0xFFEFEFF2, 0xFFE6E6EB, 0xFF0B72FF,
                                              0xFFFFFFFF, 0xFFFFFFFF, 0xFF0D0D0D, 0xFFE6E6EA, 0xFF8E8E93};
        QTest::newRow("dark") << true
                              << QList<QRgb>{0xFF171719, 0xFF2C2C2E, 0xFF26262A, 0xFF323236, 0xFF0A84FF,
                                             0xFFFFFFFF, 0xFF2C2C2E, 0xFFECECEC, 0xFF2E2E32, 0xFF8E8E93};
    }
    void paletteEntriesInOrder()
    {
        QFETCH(bool, dark);
        QFETCH(QList<QRgb>, values);
        // Names and values are checked pairwise, so an entry that is added, dropped or moved fails
        // at its index.
        const QList<QByteArray> names{"sidebar",  "fill",       "hover",       "selected", "accent",
                                      "onAccent", "peerBubble", "textPrimary", "border",   "textSecondary"};
        const auto actual = entries((dark ? AppTheme::dark() : AppTheme::light()).colors);
        // Checking the count first keeps the indexed loop within both lists.
        QCOMPARE(actual.size(), names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            QCOMPARE(actual[i].first, names[i]);
            QCOMPARE(actual[i].second, values[i]);
        }
    }

    void scheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QList<QRgb>>("values"); // surface, onSurface, primary, onPrimary, error, onError
        QTest::newRow("light") << false << QList<QRgb>{0xFFFFFFFF, 0xFF0D0D0D, 0xFF000000,
                                                       0xFFFFFFFF, 0xFFD0453E, 0xFFFFFFFF};
        QTest::newRow("dark") << true << QList<QRgb>{0xFF212121, 0xFFECECEC, 0xFFFFFFFF,
                                                     0xFF000000, 0xFFD0453E, 0xFFFFFFFF};
    }
    void scheme()
    {
        QFETCH(bool, dark);
        QFETCH(QList<QRgb>, values);
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        const ColorScheme &s = theme.scheme;
        QCOMPARE(theme.isDark, dark);
        QCOMPARE((QList<QRgb>{s.surface.rgba(), s.onSurface.rgba(), s.primary.rgba(), s.onPrimary.rgba(),
                              s.error.rgba(), s.onError.rgba()}),
                 values);
        // The secondary pair must repeat the primary pair exactly.
        QCOMPARE(s.secondary, s.primary);
        QCOMPARE(s.onSecondary, s.onPrimary);
        // Translucent primaries follow the theme's own primary.
        QCOMPARE(theme.styles.fieldFocusBorder.rgb(), s.primary.rgb());
        // 0.55 × 255 = 140.25, so the alpha must be 140. Below, 0.92 × 255 = 234.6 gives 235.
        QCOMPARE(theme.styles.fieldFocusBorder.alpha(), qRound(0.55 * 255));
        QCOMPARE(theme.styles.tooltipBackground.rgb(), s.primary.rgb());
        QCOMPARE(theme.styles.tooltipBackground.alpha(), qRound(0.92 * 255));
    }

    void fixedColors()
    {
        // The same values appear as the scheme's error colour and as the presence colours
        // AvatarFace's test expects.
        QCOMPARE(fixed::danger.rgba(), QRgb(0xFFD0453E));
        QCOMPARE(fixed::presenceOnline.rgba(), QRgb(0xFF34C759));
        QCOMPARE(fixed::presenceOffline.rgba(), QRgb(0xFFB0B0B5));
        QList<QRgb> palette;
        // Order matters: the list is compared entry by entry with the palette AvatarFace indexes
        // into.
        for (const QColor &c : fixed::avatarPalette())
            palette.append(c.rgba());
        QCOMPARE(palette, (QList<QRgb>{0xFF5B8DEF, 0xFF7C6BF0, 0xFF2FA98C, 0xFFE0A33E, 0xFFD9696B, 0xFF4FA8D8,
                                       0xFFA06BD6, 0xFF57A05E}));
    }

    void fonts()
    {
        const ComponentStyles s = AppTheme::light().styles;
        QCOMPARE(s.body.families(), (QStringList{"PingFang SC", "Microsoft YaHei UI", "Segoe UI", "Roboto",
                                                 "Noto Sans CJK SC"}));
        QCOMPARE(s.appBarTitle.pixelSize(), 17);
        QCOMPARE(s.appBarTitle.weight(), QFont::DemiBold);
        // QFont keeps spacing in 1/64 px.
        QVERIFY(qAbs(s.appBarTitle.letterSpacing() + 0.2) < 1.0 / 64);
        QVERIFY(qAbs(s.buttonLabel.letterSpacing() - 0.2) < 1.0 / 64);
        // 15.5 px cannot be a pixel size; 11.625 pt is 15.5 px at 96 dpi.
        QCOMPARE(s.buttonLabel.pointSizeF(), 11.625);
        QCOMPARE(s.buttonLabel.weight(), QFont::DemiBold);
        QCOMPARE(s.dialogTitle.weight(), QFont::Bold);
        QCOMPARE(s.textButtonLabel.weight(), QFont::Medium);
        // 14.5 px at 96 dpi is 14.5 × 0.75 = 10.875 pt, the same px-to-pt conversion as the button
        // label.
        QCOMPARE(s.dialogContent.pointSizeF(), 14.5 * 0.75);
    }

    void mixBlendsEveryColour()
    {
        const AppTheme light = AppTheme::light();
        const AppTheme dark = AppTheme::dark();
        // At 0 only the scheme is compared; at 1 the whole theme must equal dark.
        QVERIFY(AppTheme::mix(light, dark, 0).scheme == light.scheme);
        QVERIFY(AppTheme::mix(light, dark, 1) == dark);
        const AppTheme half = AppTheme::mix(light, dark, 0.5);
        // At the midpoint the blend already counts as dark.
        QCOMPARE(half.isDark, true);
        // Channels round half up: the light surface red 0xFF and the dark 0x21 give (255 + 33 + 1)
        // / 2 = 144.
        QCOMPARE(qRed(half.scheme.surface.rgba()), (0xFF + 0x21 + 1) / 2);
        QCOMPARE(qBlue(half.colors.accent.rgba()), 0xFF);
        // Both accents have blue 0xFF, and the greens 0x72 and 0x84 average to exactly 123.
        QCOMPARE(qGreen(half.colors.accent.rgba()), (0x72 + 0x84) / 2);
        // An alpha equal on both sides stays at 235. The tooltip red moves from the light
        // primary's 0x00 to the dark primary's 0xFF, giving (0 + 255 + 1) / 2 = 128.
        QCOMPARE(half.styles.tooltipBackground.alpha(), qRound(0.92 * 255));
        QCOMPARE(qRed(half.styles.tooltipBackground.rgba()), (0x00 + 0xFF + 1) / 2);
    }

    void systemChangeCrossFades()
    {
        ThemeProvider provider(false);
        QList<QRgb> surfaces;
        connect(&provider, &ThemeProvider::changed, this,
                [&] { surfaces.append(provider.scheme().surface.rgba()); });
        // dark() flips at once, while the colours move over time, which QTRY_COMPARE waits for by
        // spinning the event loop.
        provider.setSystemDark(true);
        QVERIFY(provider.dark());
        QTRY_COMPARE(provider.colors(), AppTheme::dark().colors);
        QCOMPARE(provider.scheme(), AppTheme::dark().scheme);
        // At least one changed emission must carry a surface red strictly between light 0xFF and
        // dark 0x21, an intermediate frame.
        const bool between = std::any_of(surfaces.cbegin(), surfaces.cend(),
                                         [](QRgb c) { return qRed(c) < 0xFF && qRed(c) > 0x21; });
        QVERIFY2(between, "no step between the two themes");
    }

    void forcedModeSwitchesAtOnce()
    {
        ThemeProvider provider(false);
        // A forced mode applies at once, so it is checked without waiting.
        provider.setMode(ThemeProvider::Dark);
        QCOMPARE(provider.colors(), AppTheme::dark().colors);
        provider.setSystemDark(true);
        // System changes are ignored while the mode is forced.
        provider.setSystemDark(false);
        QCOMPARE(provider.colors(), AppTheme::dark().colors);
        provider.setMode(ThemeProvider::System);
        // Returning to System applies the last system value, light, also without waiting.
        QCOMPARE(provider.colors(), AppTheme::light().colors);
        QVERIFY(!provider.dark());
    }

    void portalValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1 no preference, 0 light, 1 dark
        // Wraps a value in one QDBusVariant, as a D-Bus argument carries it.
        const auto wrap = [](const QVariant &v) { return QVariant::fromValue(QDBusVariant(v)); };
        QTest::newRow("dark") << QVariant(1u) << 1;
        QTest::newRow("light") << QVariant(2u) << 0;
        QTest::newRow("no preference") << QVariant(0u) << -1;
        QTest::newRow("unknown value") << QVariant(7u) << -1;
        // darkFromValue unwraps up to two layers: the Read reply nests twice and the
        // SettingChanged signal once.
        QTest::newRow("read reply, wrapped twice") << wrap(wrap(QVariant(1u))) << 1;
        QTest::newRow("signal, wrapped once") << wrap(QVariant(2u)) << 0;
        // The type matters, so the string "1" counts as no preference.
        QTest::newRow("wrong type") << QVariant(QStringLiteral("1")) << -1;
        QTest::newRow("empty") << QVariant() << -1;
    }
    void portalValue()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const std::optional<bool> dark = PortalColorScheme::darkFromValue(value);
        // An empty optional maps to -1 and a set one to 0 or 1, to compare with the column.
        QCOMPARE(dark ? int(*dark) : -1, expected);
    }

    // The singleton as the QML engine makes it asks the portal of a private session bus.
    void engineSingletonFollowsThePortal()
    {
        // Without dbus-daemon the test is skipped rather than failed.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed (scripts/setup installs it)");
        QProcess bus;
        // --nofork keeps the daemon as this child process so the guard can kill it, and
        // --print-address writes the bus address as the first output line.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address")});
        // Waits up to 5 s for that address line.
        QVERIFY(bus.waitForReadyRead(5000));
        const QByteArray address = bus.readLine().trimmed();
        const auto stopBus = qScopeGuard([&bus] {
            bus.kill();
            bus.waitForFinished();
        });
        // Set before the QML engine exists, so a session-bus connection made later by the theme
        // reaches this private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        // A second, named connection serves the fake portal, so the theme's calls travel over the
        // bus to it.
        QDBusConnection portalBus = QDBusConnection::connectToBus(QString::fromLatin1(address), "portal");
        // Served from a thread of its own: the theme reads the portal with a blocking call.
        QThread portalThread;
        FakeSettingsPortal portal(portalBus);
        portal.moveToThread(&portalThread);
        portalThread.start();
        // Guards run in reverse order at scope exit: the portal thread stops first, then the
        // daemon is killed.
        const auto stopPortal = qScopeGuard([&portalThread] {
            portalThread.quit();
            portalThread.wait();
        });
        // ExportAllSlots publishes Read at the portal path, and owning the service name lets the
        // theme reach it as the portal.
        QVERIFY(portalBus.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(portalService));

        QQmlEngine engine;
        engine.addImportPath(test::binDir() + QStringLiteral("/data"));
        QQmlComponent component(&engine);
        // Reading the Theme singleton through a QML property makes the engine create it as the app
        // would.
        component.setData("import QtQml\nimport Parlo\nQtObject { property QtObject theme: Theme }", QUrl());
        std::unique_ptr<QObject> reader(component.create());
        QVERIFY2(reader, qPrintable(component.errorString()));
        // The cast yields null unless the singleton is a ThemeProvider, and the next check then
        // fails.
        auto *theme = qobject_cast<ThemeProvider *>(reader->property("theme").value<QObject *>());
        QVERIFY(theme);
        // The fake portal starts at scheme 1, dark, so the theme must turn dark from the portal
        // alone.
        QTRY_VERIFY(theme->dark());
        QTRY_COMPARE(theme->colors(), AppTheme::dark().colors);

        // A live change fades over the theme's time instead of jumping.
        QList<QRgb> surfaces;
        connect(theme, &ThemeProvider::changed, this,
                [&] { surfaces.append(theme->scheme().surface.rgba()); });
        // Scheme 2 asks for light.
        portal.announce(colorSchemeKey, 2);
        QTRY_VERIFY(!theme->dark());
        QTRY_COMPARE(theme->colors(), AppTheme::light().colors);
        // As in systemChangeCrossFades, some frame must lie strictly between the two surface reds.
        const bool between = std::any_of(surfaces.cbegin(), surfaces.cend(),
                                         [](QRgb c) { return qRed(c) > 0x21 && qRed(c) < 0xFF; });
        QVERIFY2(between, "no step between the two themes");

        // The desktop asks for higher contrast, then no longer.
        QVERIFY(!theme->highContrast());
        // Contrast 1 moves to the light high-contrast colours, since the scheme is still light.
        portal.announce(contrastKey, 1);
        QTRY_VERIFY(theme->highContrast());
        QTRY_COMPARE(theme->colors(), AppTheme::lightHighContrast().colors);
        portal.announce(contrastKey, 0);
        QTRY_VERIFY(!theme->highContrast());
        QTRY_COMPARE(theme->colors(), AppTheme::light().colors);
    }

    // The app's own switch turns high contrast on whatever the desktop says; the
    // desktop's request turns it on while the switch is off.
    void highContrastFromTheSwitchOrTheDesktop()
    {
        // The provider starts dark here, so high contrast means the dark high-contrast set.
        ThemeProvider provider(true);
        QVERIFY(!provider.highContrast());
        provider.setHighContrastChosen(true);
        QVERIFY(provider.highContrast());
        // The switch applies at once, and the danger mark now comes from the high-contrast marks
        // rather than fixed::danger.
        QCOMPARE(provider.colors(), AppTheme::darkHighContrast().colors);
        QCOMPARE(provider.danger(), AppTheme::darkHighContrast().marks.danger);
        provider.setSystemHighContrast(true);
        // While the desktop asks for high contrast, clearing the switch keeps it on.
        provider.setHighContrastChosen(false);
        QVERIFY(provider.highContrast());
        provider.setSystemHighContrast(false);
        // With both off, the colours return to dark over a fade, hence the waiting compare, and
        // danger returns to the fixed colour.
        QTRY_COMPARE(provider.colors(), AppTheme::dark().colors);
        QCOMPARE(provider.danger(), fixed::danger);
    }

    void textScaleSizesEveryFont()
    {
        ThemeProvider provider(false);
        provider.setTextScale(1.5);
        // 17 × 1.5 = 25.5 rounds to 26 px, while point sizes scale without rounding: 11.625 × 1.5
        // = 17.4375.
        QCOMPARE(provider.styles().appBarTitle.pixelSize(), qRound(17 * 1.5));
        QCOMPARE(provider.styles().buttonLabel.pointSizeF(), 11.625 * 1.5);
        // fonts().of(12) scales a 12 px request to 18 px.
        QCOMPARE(provider.fonts().of(12).pixelSize(), 18);
        provider.setTextScale(1);
        // Scale 1 gives back exactly the unscaled styles, so scaling works from the base and does
        // not accumulate.
        QCOMPARE(provider.styles(), AppTheme::light().styles);
    }

    // WCAG 2.x contrast of every listed pair, computed from the theme's own colours as
    // drawn (translucent ones over their backdrop): the high-contrast themes meet each
    // pair's need, and the default themes the two pairs they are held to.
    void contrast_data()
    {
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<bool>("defaultTheme");
        QTest::newRow("light high contrast") << AppTheme::lightHighContrast() << false;
        QTest::newRow("dark high contrast") << AppTheme::darkHighContrast() << false;
        QTest::newRow("light") << AppTheme::light() << true;
        QTest::newRow("dark") << AppTheme::dark() << true;
    }
    void contrast()
    {
        QFETCH(AppTheme, theme);
        QFETCH(bool, defaultTheme);
        const ColorScheme &s = theme.scheme;
        const AppColors &c = theme.colors;
        const MarkColors &m = theme.marks;
        // Takes the colour by value and returns a copy with alpha a, leaving the theme's colour
        // untouched.
        const auto alpha = [](QColor color, qreal a) {
            color.setAlphaF(float(a));
            return color;
        };
        // needs is the lowest passing ratio, 4.5 for text and 3 for rings, edges and marks.
        // heldInDefault marks the pairs the default themes must also meet.
        struct Pair {
            const char *name;
            QColor fg, bg;
            qreal needs;
            bool heldInDefault = false;
        };
        // The error box is danger at 8 % alpha composited over the surface, as it is drawn.
        const QColor errorBox = over(alpha(m.danger, 0.08), s.surface);
        QList<Pair> pairs{
            {"body text on page", s.onSurface, s.surface, 4.5},
            {"grey text on page", c.textSecondary, s.surface, 4.5},
            {"grey text on sidebar", c.textSecondary, c.sidebar, 4.5},
            {"hint on field fill", c.textSecondary, c.fill, 4.5},
            {"grey on selected row", c.textSecondary, c.selected, 4.5},
            {"grey on hovered row", c.textSecondary, c.hover, 4.5},
            {"text on own bubble", c.onAccent, c.accent, 4.5},
            {"own file card second line", over(alpha(c.onAccent, 0.75), c.accent), c.accent, 4.5},
            {"peer bubble text", c.textPrimary, c.peerBubble, 4.5},
            {"main button label", s.onPrimary, s.primary, 4.5},
            {"danger text on page", m.danger, s.surface, 4.5},
            {"danger text on sidebar", m.danger, c.sidebar, 4.5},
            {"error line on its box", m.errorText, errorBox, 4.5, true},
            {"text on danger", m.onDanger, m.danger, 4.5},
            {"burn label on page", m.warning, s.surface, 4.5},
            {"tooltip text", s.onPrimary, over(theme.styles.tooltipBackground, s.surface), 4.5},
            {"focus ring vs page", over(theme.styles.fieldFocusBorder, s.surface), s.surface, 3},
            {"focus ring vs field fill", over(theme.styles.fieldFocusBorder, c.fill), c.fill, 3},
            {"main button ring vs button", m.buttonRing, s.primary, 3, true},
            {"main button ring vs page", m.buttonRing, s.surface, 3, true},
            {"field edge vs page", m.fieldEdge, s.surface, 3},
            {"burn toggle off on fill", over(alpha(c.textPrimary, 0.55), c.fill), c.fill, 3},
            {"offline dot vs page", m.presenceOffline, s.surface, 3},
        };
        // One pair per avatar colour: the white initial on the face darkened by avatarShade,
        // needing 4.5.
        for (const QColor &face : fixed::avatarPalette())
            pairs.append({"avatar initial", QColor(Qt::white), over(m.avatarShade, face), 4.5});
        for (const Pair &pair : std::as_const(pairs)) {
            // Default themes skip every pair not marked heldInDefault, the avatar pairs included.
            if (defaultTheme && !pair.heldInDefault)
                continue;
            const qreal ratio = contrastRatio(pair.fg, pair.bg);
            // On failure the message names the pair, both colours and the ratio to two decimals.
            QVERIFY2(ratio >= pair.needs,
                     qPrintable(QStringLiteral("%1: %2 on %3 is %4:1, needs %5:1")
                                    .arg(QLatin1String(pair.name), pair.fg.name(), pair.bg.name())
                                    .arg(ratio, 0, 'f', 2)
                                    .arg(pair.needs)));
        }
    }

    void contrastRatioByWcag()
    {
        // These are the extremes: white on black gives the maximum of 21, and equal colours the
        // minimum of 1.
        QCOMPARE(contrastRatio(Qt::white, Qt::black), 21.0);
        QCOMPARE(contrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
        // The specified grey on white, as measured: 3.26:1.
        QCOMPARE(qRound(contrastRatio(QColor(0x8E, 0x8E, 0x93), Qt::white) * 100), 326);
    }

    void paletteFallback()
    {
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0x21, 0x21, 0x21));
        // darkFromPalette judges by the Window role: a 0x21 grey counts as dark and 0xEF as light.
        QVERIFY(SystemTheme::darkFromPalette(palette));
        palette.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
        QVERIFY(!SystemTheme::darkFromPalette(palette));
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
