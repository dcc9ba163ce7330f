#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Preferences.h"
#include "core/Services.h"
#include "ui/MainUI.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/screens/FirstHints.h"
#include "ui/screens/Modals.h"
#include "ui/screens/NavBar.h"
#include "ui/screens/NavItem.h"
#include "ui/screens/TabDefs.h"
#include "ui/screens/TabScreen.h"
#include "visuals/ShopDiorama.h"

#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

const QStringList ALL_HINTS{QStringLiteral("crates"), QStringLiteral("upgrades"), QStringLiteral("staff")};

// The game with the main screen in a 540 x 960 window; `settings` is the settings.json the game
// finds at start, `welcomed` whether its welcome was done in an earlier run.
struct HintsFixture : ServicesFixture {
    explicit HintsFixture(const QByteArray& settings = {}, bool welcomed = false)
    {
        if (!settings.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("settings.json")));
            if (file.open(QIODevice::WriteOnly))
                file.write(settings);
        }
        start({.lang = QStringLiteral("tr")});
        game().has_completed_welcome = welcomed;
        open_screen();
    }

    // The main screen of a new run over the same services.
    void open_screen()
    {
        ui = std::make_unique<MainUI>(UiServices::of(services.get()), QString());
        ui->resize(540, 960);
        ui->show();
        QCoreApplication::processEvents();
    }

    FirstHints& hints() const { return *ui->hints(); }
    QString text(const char* key) const { return services->i18n()->t(QString::fromLatin1(key)); }

    // A few frames: the scene paints and the bubble follows its place.
    void frames(int count = 3) const
    {
        for (int i = 0; i < count; ++i) {
            QTest::qWait(20);
            services->frames()->tick();
        }
        QCoreApplication::processEvents();
    }

    // What the hint points at, in the screen's coordinates.
    QRect place_of(const QString& id) const
    {
        if (id == QLatin1String("crates")) {
            const ShopDiorama* scene = ui->tab(TAB_SHOP)->findChild<ShopDiorama*>();
            QRectF crates;
            for (int slot = 0; slot < 6; ++slot)
                crates |= scene->crate_hit_rect(slot);
            return QRect(scene->mapTo(ui.get(), crates.toAlignedRect().topLeft()), crates.toAlignedRect().size());
        }
        for (const TabDef& def : TAB_DEFS) {
            if (id == QLatin1String(def.id)) {
                const NavItem* item = ui->nav_bar()->item(def.index);
                return QRect(item->mapTo(ui.get(), QPoint(0, 0)), item->size());
            }
        }
        return {};
    }

    // A tap where the finger lands, in the middle of the bubble.
    void tap_bubble()
    {
        const QPoint at = hints().geometry().center();
        QWidget* target = ui->childAt(at);
        QVERIFY2(target == &hints(), "the bubble is covered or lets the tap through");
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(ui.get(), at));
    }

    QJsonObject settings_file() const
    {
        QFile file(dir.filePath(QStringLiteral("settings.json")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    std::unique_ptr<MainUI> ui;
};

} // namespace

class TestHints : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::install_application_font(); }

    void hints_follow_the_welcome();
    void later_start_data();
    void later_start();
    void bubble_waits_for_its_place_data();
    void bubble_waits_for_its_place();
};

// A new player: the welcome first, then the three hints one after another, each at its place, in
// this run or the next; what was dismissed is stored and never returns.
void TestHints::hints_follow_the_welcome()
{
    HintsFixture f;
    QCOMPARE(f.ui->modals()->active_id(), ModalId::Welcome);
    f.frames();
    QVERIFY(f.hints().current().isEmpty());
    QVERIFY(f.hints().isHidden());

    UiButton* start = nullptr;
    for (UiButton* button : f.ui->modals()->findChildren<UiButton*>()) {
        if (button->text() == f.text("modal_welcome_start"))
            start = button;
    }
    QVERIFY(start);
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!f.ui->modals()->is_open());
    f.frames();
    QCOMPARE(f.hints().current(), QStringLiteral("crates"));

    // The game ends before the first hint is dismissed: the next run shows it again.
    f.open_screen();

    for (const FirstHints::Hint& hint : FirstHints::HINTS()) {
        const QString id = QString::fromLatin1(hint.id);
        f.frames();
        QCOMPARE(f.hints().current(), id);
        QVERIFY(f.hints().isVisible());
        const QLabel* sentence = f.hints().findChild<UiLabel*>();
        QCOMPARE(sentence->text(), f.text(hint.text_key));
        QVERIFY(sentence->geometry().bottom() < f.hints().height());

        // The arrow's tip at the middle of its place, the bubble beside it, whole on screen.
        const QRect place = f.place_of(id);
        const QRect bubble = f.hints().geometry();
        QVERIFY(!place.isEmpty());
        QCOMPARE(bubble.x() + f.hints().arrow_x(), place.center().x());
        if (f.hints().points_down())
            QVERIFY(bubble.bottom() < place.top());
        else
            QVERIFY(bubble.top() > place.bottom());
        QCOMPARE(f.hints().points_down(), id != QLatin1String("crates"));
        QVERIFY(f.ui->rect().contains(bubble));

        f.tap_bubble();
        QVERIFY(f.services->prefs()->hint_seen(id));
    }
    QVERIFY(f.hints().current().isEmpty());
    QVERIFY(f.hints().isHidden());
    const QStringList stored = QStringList{QStringLiteral("welcome")} + ALL_HINTS;
    QCOMPARE(f.services->prefs()->hints_seen(), stored);
    QCOMPARE(f.settings_file().value("hints_seen").toArray(), QJsonArray::fromStringList(stored));

    // The next run.
    f.open_screen();
    f.frames();
    QVERIFY(f.hints().current().isEmpty());
    QVERIFY(f.hints().isHidden());
}

void TestHints::later_start_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("shown"); // empty: none

    QTest::newRow("a game from before the hints") << QByteArray(R"({"lang":"tr","text_scale":1.0})") << "";
    QTest::newRow("begun, none dismissed") << QByteArray(R"({"hints_seen":["welcome"]})") << "crates";
    QTest::newRow("the crates seen") << QByteArray(R"({"hints_seen":["welcome","crates"]})") << "upgrades";
    QTest::newRow("two seen, out of order") << QByteArray(R"({"hints_seen":["staff","crates"]})") << "upgrades";
    QTest::newRow("an unknown id only") << QByteArray(R"({"hints_seen":["tour"]})") << "crates";
    QTest::newRow("all seen") << QByteArray(R"({"hints_seen":["crates","upgrades","staff"]})") << "";
}

// A game whose welcome was done in an earlier run: the hints go on where they stopped, and a game
// that never saw one keeps its way of playing undisturbed.
void TestHints::later_start()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, shown);

    HintsFixture f(settings, true);
    f.frames();
    QCOMPARE(f.hints().current(), shown);
    QCOMPARE(f.hints().isVisible(), !shown.isEmpty());
    QVERIFY(!f.ui->modals()->is_open());
}

void TestHints::bubble_waits_for_its_place_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("away"); // "tab": another tab on show, "modal": a dialog, "scroll": the column
    QTest::addColumn<bool>("shown_meanwhile");

    QTest::newRow("crates: another tab") << QByteArray(R"({"hints_seen":["x"]})") << "tab" << false;
    QTest::newRow("crates: a dialog") << QByteArray(R"({"hints_seen":["x"]})") << "modal" << false;
    QTest::newRow("crates: the column scrolls") << QByteArray(R"({"hints_seen":["x"]})") << "scroll" << true;
    QTest::newRow("staff: another tab") << QByteArray(R"({"hints_seen":["crates","upgrades"]})") << "tab" << true;
    QTest::newRow("staff: a dialog") << QByteArray(R"({"hints_seen":["crates","upgrades"]})") << "modal" << false;
}

// The bubble hides while its place is not on screen, follows it while it moves, and comes back
// with it, still undismissed.
void TestHints::bubble_waits_for_its_place()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, away);
    QFETCH(bool, shown_meanwhile);

    HintsFixture f(settings, true);
    f.frames();
    const QString id = f.hints().current();
    QVERIFY(f.hints().isVisible());

    if (away == QLatin1String("tab"))
        f.ui->switch_tab(TAB_STORE);
    else if (away == QLatin1String("modal"))
        f.ui->open_modal(ModalId::Settings);
    else {
        // A short screen, so that the shop's column scrolls.
        f.ui->resize(540, 720);
        f.frames();
        QScrollBar* column = f.ui->scroll_area()->verticalScrollBar();
        QVERIFY(column->maximum() > 0);
        column->setValue(column->maximum());
    }
    f.frames();
    QCOMPARE(f.hints().isVisible(), shown_meanwhile);
    if (shown_meanwhile) {
        const QRect place = f.place_of(id);
        QCOMPARE(f.hints().geometry().x() + f.hints().arrow_x(), place.center().x());
        QVERIFY(f.hints().points_down() ? f.hints().geometry().bottom() < place.top()
                                        : f.hints().geometry().top() > place.bottom());
    }

    if (away == QLatin1String("tab"))
        f.ui->switch_tab(TAB_SHOP);
    else if (away == QLatin1String("modal"))
        f.ui->modals()->close_modal();
    else
        f.ui->scroll_area()->verticalScrollBar()->setValue(0);
    f.frames();
    QVERIFY(f.hints().isVisible());
    QCOMPARE(f.hints().current(), id);
    QCOMPARE(f.hints().geometry().x() + f.hints().arrow_x(), f.place_of(id).center().x());
    QVERIFY(!f.services->prefs()->hint_seen(id));
}

QTEST_MAIN(TestHints)
#include "tst_hints.moc"
