#include "core/GameConfig.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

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
};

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

    int apples = 0;
    for (int i = 0; i < config.ALBUM_ITEMS().size(); ++i) {
        QCOMPARE(config.ALBUM_ITEMS()[i].day, i + 1);
        apples += config.ALBUM_ITEMS()[i].apples;
    }
    QCOMPARE(apples, 85);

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
    QCOMPARE(config.get_branch_def("nowhere").id, QStringLiteral("mahalle"));
    QCOMPARE(config.get_upgrade_def("tabela")->max_level, 150);
    QVERIFY(!config.get_upgrade_def("nowhere"));
    QCOMPARE(config.get_staff_def("fatma")->base_cost, 20000.0);
    QVERIFY(!config.get_staff_def(""));
    QCOMPARE(config.get_cosmetic_def("mascot_lale")->mascot_id, QStringLiteral("lale"));
    QVERIFY(!config.get_cosmetic_def("MASCOT_LALE"));
    QCOMPARE(config.get_commodity_def("incir")->base_price, 95.0);
    QVERIFY(!config.get_commodity_def("elma"));
}

void TestConfig::rows_are_shared_not_copied()
{
    GameConfig config;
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
    QTest::newRow("empty") << QJsonObject() << 0;
    QTest::newRow("only unknown keys") << QJsonObject{{"surprise", 1}} << 1;
    QTest::newRow("known key") << QJsonObject{{"festival", QJsonObject{{"base_tap", 80}}}} << 1;
}

void TestConfig::override_notification()
{
    QFETCH(QJsonObject, data);
    QFETCH(int, notifications);
    GameConfig config;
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
    const QJsonArray list{QJsonObject{{"id", "domates"}, {"base_price", 50}, {"name_en", "Tomatoes"}},
                          QJsonObject{{"base_price", 1}},
                          QJsonObject{{"id", "ananas"}, {"base_price", 2}},
                          QJsonValue(7)};

    QTest::newRow("array wins over prices") << QJsonObject{{"commodities", list}, {"commodity_base_prices", prices}}
                                            << 50.0 << "Tomatoes" << 68.0;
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
    QCOMPARE(config.get_commodity_def("domates")->name_tr, QStringLiteral("Domates"));
    QCOMPARE(config.get_commodity_def("muz")->base_price, muz);
}

void TestConfig::override_titles_branches_festival_announcement()
{
    GameConfig config;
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

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
