/*
 * Pins the built-in figures of GameConfig and the way apply_ota_override changes them. Each test
 * builds its own GameConfig, so an override made in one cannot leak into the next. Data flows one
 * way: a JSON object goes into apply_ota_override, and the outcome is read back through the
 * lookups, the tables and the festival getters. The _data slots hold rows that Qt Test feeds to
 * the slot of the same base name, one run per row. Expected values such as 2.4, 68 or 5000 are
 * built-in figures, so a change to the catalogue has to be made here too.
 */
#include "core/GameConfig.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

// The catalogue's lookups and the configuration override.
class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void tables_hold_their_rows();
    void lookups();
    void rows_are_shared_not_copied();
    void override_notification_data();
    void override_notification();
    void override_commodities_data();
    void override_commodities();
    void override_titles_branches_festival_announcement();
    void override_ignores_wrong_types();
    void override_figures_are_bounded_data();
    void override_figures_are_bounded();
    void override_texts_are_bounded();
};

// A row added to or dropped from the catalogue fails here until its count is updated as well.
void TestConfig::tables_hold_their_rows()
{
    GameConfig config;
    QCOMPARE(config.TITLES().size(), 6);
    QCOMPARE(config.BRANCHES().size(), 4);
    QCOMPARE(config.UPGRADES().size(), 12);
    QCOMPARE(config.STAFF_ROSTER().size(), 6);
    QCOMPARE(config.REGULARS().size(), 4);
    QCOMPARE(config.COSMETICS().size(), 11);
    QCOMPARE(config.ALBUM_ITEMS().size(), 18);
    QCOMPARE(config.COMMODITIES().size(), 6);

    // Row i must carry day i + 1, so the album days run from 1 to 18 in table order with no gap or
    // duplicate. The apples over all 18 rows add up to 85.
    int apples = 0;
    for (int i = 0; i < config.ALBUM_ITEMS().size(); ++i) {
        QCOMPARE(config.ALBUM_ITEMS()[i].day, i + 1);
        apples += config.ALBUM_ITEMS()[i].apples;
    }
    QCOMPARE(apples, 85);

    // Starting at -1 lets a first title that costs 0 pass the strict comparison. Two titles with
    // equal thresholds would fail.
    double last = -1;
    for (const TitleDef& title : config.TITLES()) {
        QVERIFY(title.req_earnings > last);
        last = title.req_earnings;
    }
    QCOMPARE(config.festival_base_tap(), 50.0);
    QCOMPARE(config.festival_target_sales(), 5000.0);
    QCOMPARE(config.ANNOUNCEMENT().value("tr").toString(), QString());
}

void TestConfig::lookups()
{
    GameConfig config;
    QCOMPARE(config.get_branch_def("sahil").profit_mult, 12.0);
    // An unknown branch falls back to mahalle, because get_branch_def returns a reference and has
    // no null to give. The other lookups used here return pointers and answer an unknown id with
    // null, so their callers have to check.
    QCOMPARE(config.get_branch_def("nowhere").id, QStringLiteral("mahalle"));
    QCOMPARE(config.get_upgrade_def("tabela")->max_level, 150);
    QVERIFY(!config.get_upgrade_def("nowhere"));
    QCOMPARE(config.get_staff_def("fatma")->base_cost, 20000.0);
    QVERIFY(!config.get_staff_def(""));
    QCOMPARE(config.get_cosmetic_def("mascot_lale")->mascot_id, QStringLiteral("lale"));
    // This id differs from the one above only in case and finds nothing: ids are matched
    // case-sensitively.
    QVERIFY(!config.get_cosmetic_def("MASCOT_LALE"));
    QCOMPARE(config.get_commodity_def("incir")->base_price, 95.0);
    QVERIFY(!config.get_commodity_def("elma"));
}

void TestConfig::rows_are_shared_not_copied()
{
    GameConfig config;
    // Both are taken before the override and read after it. The override has to write into the
    // existing rows; if it rebuilt the tables, holders of such pointers and references would see
    // old figures or dangling memory.
    const CommodityDef* nar = config.get_commodity_def("nar");
    const BranchDef& carsi = config.get_branch_def("carsi");
    config.apply_ota_override(QJsonObject{{"commodity_base_prices", QJsonObject{{"nar", 99}}},
                                          {"branch_multipliers", QJsonObject{{"carsi", 3.5}}}});
    QCOMPARE(nar->base_price, 99.0);
    QCOMPARE(carsi.profit_mult, 3.5);
}

void TestConfig::override_notification_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<int>("notifications");
    // An empty override stays silent, while a key GameConfig does not know still counts as an
    // update. Listeners can therefore be told of a change although no figure moved.
    QTest::newRow("empty") << QJsonObject() << 0;
    QTest::newRow("only unknown keys") << QJsonObject{{"surprise", 1}} << 1;
    QTest::newRow("known key") << QJsonObject{{"festival", QJsonObject{{"base_tap", 80}}}} << 1;
}

void TestConfig::override_notification()
{
    QFETCH(QJsonObject, data);
    QFETCH(int, notifications);
    GameConfig config;
    // The spy has to be connected before the override is applied, since it counts only signals
    // emitted from then on.
    QSignalSpy spy(&config, &GameConfig::config_updated);
    config.apply_ota_override(data);
    QCOMPARE(spy.count(), notifications);
}

void TestConfig::override_commodities_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<double>("domates");
    QTest::addColumn<QString>("domates_en");
    QTest::addColumn<double>("muz");

    const QJsonObject prices{{"domates", 10}, {"muz", 20}};
    // One good entry among three that must be skipped without harm to it: one with no id, one
    // whose id the catalogue lacks, and one that is no object at all.
    const QJsonArray list{QJsonObject{{"id", "domates"}, {"base_price", 50}, {"name_en", "Tomatoes"}},
                          QJsonObject{{"base_price", 1}},
                          QJsonObject{{"id", "ananas"}, {"base_price", 2}},
                          QJsonValue(7)};

    // The two sources are not merged. With both present, domates takes 50 from the array, and muz,
    // which the array leaves out, keeps its built-in 68 instead of the 20 in the price list.
    QTest::newRow("array wins over prices") << QJsonObject{{"commodities", list}, {"commodity_base_prices", prices}}
                                            << 50.0 << "Tomatoes" << 68.0;
    // An object where an array belongs does not count as a commodity list, so the price list
    // applies: domates 10, muz 20.
    QTest::newRow("prices when commodities is no array")
        << QJsonObject{{"commodities", QJsonObject{{"id", "domates"}}}, {"commodity_base_prices", prices}} << 10.0
        << "Tomato" << 20.0;
    QTest::newRow("prices alone") << QJsonObject{{"commodity_base_prices", prices}} << 10.0 << "Tomato" << 20.0;
    QTest::newRow("price of wrong type") << QJsonObject{{"commodity_base_prices", QJsonObject{{"domates", "cheap"}}}}
                                         << 42.0 << "Tomato" << 68.0;
}

void TestConfig::override_commodities()
{
    QFETCH(QJsonObject, data);
    QFETCH(double, domates);
    QFETCH(QString, domates_en);
    QFETCH(double, muz);
    GameConfig config;
    config.apply_ota_override(data);
    QCOMPARE(config.get_commodity_def("domates")->base_price, domates);
    QCOMPARE(config.get_commodity_def("domates")->name_en, domates_en);
    // No row brings a name_tr, so it must survive even where the same entry replaces name_en and
    // the price.
    QCOMPARE(config.get_commodity_def("domates")->name_tr, QStringLiteral("Domates"));
    QCOMPARE(config.get_commodity_def("muz")->base_price, muz);
}

void TestConfig::override_titles_branches_festival_announcement()
{
    GameConfig config;
    // 1000 fits between the first title's 0 and the next title's 50000, so the order holds. The
    // unknown title nobody is passed over and does not spoil the change to kose.
    config.apply_ota_override(QJsonObject{
        {"title_thresholds", QJsonObject{{"kose", 1000}, {"nobody", 5}}},
        {"branch_multipliers", QJsonObject{{"sahil", 20}}},
        {"festival", QJsonObject{{"base_tap", 80}, {"theme", "nar"}}},
        {"announcement", QJsonObject{{"tr", "Bayram indirimi!"}, {"en", "Holiday sale!"}}},
    });
    QCOMPARE(config.TITLES()[1].req_earnings, 1000.0);
    QCOMPARE(config.TITLES()[2].req_earnings, 50000.0);
    QCOMPARE(config.get_branch_def("sahil").profit_mult, 20.0);
    QCOMPARE(config.festival_base_tap(), 80.0);
    // The festival object is merged key by key: theme is added, base_tap is replaced, and
    // target_sales, absent from the override, keeps its 5000.
    QCOMPARE(config.FESTIVAL_CONFIG().value("theme").toString(), QStringLiteral("nar"));
    QCOMPARE(config.FESTIVAL_CONFIG().value("target_sales").toDouble(), 5000.0);
    QCOMPARE(config.ANNOUNCEMENT().value("en").toString(), QStringLiteral("Holiday sale!"));

    // The announcement is replaced as a whole.
    config.apply_ota_override(QJsonObject{{"announcement", QJsonObject{{"tr", "Yeni"}}}});
    QVERIFY(!config.ANNOUNCEMENT().contains("en"));
}

void TestConfig::override_ignores_wrong_types()
{
    GameConfig config;
    // Three values have the wrong type at the top level, and carsi has it one level down. All are
    // dropped and the built-in figures stay.
    config.apply_ota_override(QJsonObject{
        {"festival", "big"},
        {"announcement", QJsonArray{1, 2}},
        {"title_thresholds", 12},
        {"branch_multipliers", QJsonObject{{"carsi", "x"}}},
    });
    QCOMPARE(config.festival_base_tap(), 50.0);
    QCOMPARE(config.ANNOUNCEMENT().value("tr").toString(), QString());
    QCOMPARE(config.TITLES()[1].req_earnings, 5000.0);
    QCOMPARE(config.get_branch_def("carsi").profit_mult, 2.4);

    // A festival value of the wrong type falls back to the default where it is read.
    config.apply_ota_override(QJsonObject{{"festival", QJsonObject{{"base_tap", "lots"}}}});
    QCOMPARE(config.festival_base_tap(), 50.0);
}

// "figure" names what is read back: "branch ID", "commodity ID", "title ID" or "festival KEY".
void TestConfig::override_figures_are_bounded_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<double>("expected");

    // JSON text has no infinity, so these objects are built in code. Finite figures out of range
    // are clamped, while infinite ones are refused: 1e308 turns carsi into 100, but infinity
    // leaves it at 2.4.
    const double inf = std::numeric_limits<double>::infinity();
    const auto mults = [](double mult) { return QJsonObject{{"branch_multipliers", QJsonObject{{"carsi", mult}}}}; };
    QTest::newRow("multiplier past the largest") << mults(1e308) << "branch carsi" << 100.0;
    QTest::newRow("multiplier of nothing") << mults(0) << "branch carsi" << 0.1;
    QTest::newRow("negative multiplier") << mults(-3) << "branch carsi" << 0.1;
    QTest::newRow("infinite multiplier refused") << mults(inf) << "branch carsi" << 2.4;
    QTest::newRow("multiplier in range") << mults(7.5) << "branch carsi" << 7.5;

    // A price can arrive by two routes, as an entry in the commodities array or in
    // commodity_base_prices. The floor of 1 is checked on both.
    const auto listed = [](double price) {
        return QJsonObject{{"commodities", QJsonArray{QJsonObject{{"id", "muz"}, {"base_price", price}}}}};
    };
    const auto priced = [](double price) {
        return QJsonObject{{"commodity_base_prices", QJsonObject{{"muz", price}}}};
    };
    QTest::newRow("huge listed price") << listed(1e308) << "commodity muz" << 1e5;
    QTest::newRow("negative listed price") << listed(-1e300) << "commodity muz" << 1.0;
    QTest::newRow("free price") << priced(0) << "commodity muz" << 1.0;
    QTest::newRow("infinite price refused") << priced(-inf) << "commodity muz" << 68.0;

    // The festival goal has a floor of 100, so neither 0 nor a negative figure can bring it down
    // to nothing.
    const auto festival = [](const char* key, double value) {
        return QJsonObject{{"festival", QJsonObject{{key, value}}}};
    };
    QTest::newRow("huge festival sale") << festival("base_tap", 1e308) << "festival base_tap" << 1e4;
    QTest::newRow("festival goal of nothing") << festival("target_sales", 0) << "festival target_sales" << 100.0;
    QTest::newRow("negative festival goal") << festival("target_sales", -1e308) << "festival target_sales" << 100.0;
    QTest::newRow("infinite festival sale refused") << festival("base_tap", inf) << "festival base_tap" << 50.0;

    // Takes a whole object so that a row can move several titles at once, which matters because
    // thresholds are accepted or refused as a set.
    const auto titles = [](const QJsonObject& thresholds) { return QJsonObject{{"title_thresholds", thresholds}}; };
    QTest::newRow("last threshold past the largest") << titles({{"hal_krali", 1e308}}) << "title hal_krali" << 1e15;
    // At 60000 kose would overtake mahalle, the next title at 50000, so the change is refused
    // rather than clamped.
    QTest::newRow("threshold out of order refused") << titles({{"kose", 60000}}) << "title kose" << 5000.0;
    QTest::newRow("negative threshold refused") << titles({{"kose", -5}}) << "title kose" << 5000.0;
    // Even cut down to the ceiling of 1e15, sehir would not stay below the title after it, so its
    // old 5e6 remains.
    QTest::newRow("clamped into disorder refused") << titles({{"sehir", 1e300}}) << "title sehir" << 5e6;
    QTest::newRow("first title stays free") << titles({{"seyyar", 10}}) << "title seyyar" << 0.0;
    // 1000 for kose would be accepted alone, but the infinite mahalle beside it makes the whole
    // set fail, and kose stays at 5000.
    QTest::newRow("one refused refuses all") << titles({{"kose", 1000}, {"mahalle", inf}}) << "title kose" << 5000.0;
    // The order is judged on the finished set. 60000 for kose fails against mahalle's 50000, yet
    // passes when mahalle moves to 70000 in the same override.
    QTest::newRow("moved together in order") << titles({{"kose", 60000}, {"mahalle", 70000}}) << "title kose" << 60000.0;
}

void TestConfig::override_figures_are_bounded()
{
    QFETCH(QJsonObject, data);
    QFETCH(QString, figure);
    QFETCH(double, expected);

    GameConfig config;
    config.apply_ota_override(data);
    // Splits at the space: "commodity muz" gives the kind commodity and the id muz.
    const QString kind = figure.section(' ', 0, 0);
    const QString id = figure.section(' ', 1, 1);
    // No row expects -1, so a title id that matches nothing fails the comparison instead of
    // passing unnoticed.
    double actual = -1;
    if (kind == "branch")
        actual = config.get_branch_def(id).profit_mult;
    else if (kind == "commodity")
        actual = config.get_commodity_def(id)->base_price;
    else if (kind == "title") {
        for (const TitleDef& title : config.TITLES())
            if (title.id == id)
                actual = title.req_earnings;
    } else if (id == "base_tap")
        actual = config.festival_base_tap();
    else
        actual = config.festival_target_sales();
    QCOMPARE(actual, expected);

    // Checked after each row, also those that touch no title: whatever was clamped or refused, the
    // thresholds must still rise strictly.
    for (qsizetype i = 1; i < config.TITLES().size(); ++i)
        QVERIFY(config.TITLES()[i].req_earnings > config.TITLES()[i - 1].req_earnings);
}

void TestConfig::override_texts_are_bounded()
{
    GameConfig config;
    config.apply_ota_override(QJsonObject{
        {"announcement", QJsonObject{{"tr", QString(5000, 'a')}, {"en", 12}}},
        {"commodities", QJsonArray{QJsonObject{{"id", "nar"}, {"name_en", QString(1000, 'N')}}}},
        {"festival", QJsonObject{{"name_tr", QString(1000, 'F')}}},
    });
    // Long texts are cut, not refused: 5000 characters become 280 in an announcement, and 1000
    // become 32 in a name. The announcement's en is a number, so it is left out altogether.
    QCOMPARE(config.ANNOUNCEMENT().value("tr").toString(), QString(280, 'a'));
    QVERIFY(!config.ANNOUNCEMENT().contains("en"));
    QCOMPARE(config.get_commodity_def("nar")->name_en, QString(32, 'N'));
    QCOMPARE(config.FESTIVAL_CONFIG().value("name_tr").toString(), QString(32, 'F'));
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
