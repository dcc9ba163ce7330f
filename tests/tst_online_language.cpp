// The game asks the server for its refusals in the language the player reads the game in.

#include "OnlineTestSupport.h"

#include <QtTest>

class TestOnlineLanguage : public QObject {
    Q_OBJECT

private slots:
    void requests_name_the_games_language_data();
    void requests_name_the_games_language();
};

void TestOnlineLanguage::requests_name_the_games_language_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then");
    QTest::newRow("Turkish, then English") << "tr" << "en";
    QTest::newRow("English, then Turkish") << "en" << "tr";
}

void TestOnlineLanguage::requests_name_the_games_language()
{
    QFETCH(QString, first);
    QFETCH(QString, then);

    OnlineFixture f;
    f.answer("GET", "/api/borsa", {{"ok", true}});
    f.answer("POST", "/api/auth/login", {{"ok", false}, {"error", "wrong user name or password"}}, 401);
    f.i18n->set_language(first);
    OnlineManager& online = f.signed_in();

    // Signed in and not, with a body and without: every request of the game names its language.
    const auto requests_in = [&](const QString& lang) {
        f.server.clear_requests();
        int answered = 0;
        online.request("GET", "/api/borsa", {}, [&](bool, const QJsonObject&) { ++answered; });
        online.request("POST", "/api/auth/login", {{"username", "ali"}}, [&](bool, const QJsonObject&) { ++answered; }, false);
        QVERIFY(QTest::qWaitFor([&] { return answered == 2; }, 3000));
        QCOMPARE(f.server.requests().size(), 2);
        for (const TestHttpServer::Request& sent : f.server.requests())
            QCOMPARE(sent.header("Accept-Language"), lang.toLatin1());
    };
    requests_in(first);
    if (QTest::currentTestFailed())
        return;
    // A change in the settings holds from the next request on.
    f.i18n->set_language(then);
    requests_in(then);
}

QTEST_GUILESS_MAIN(TestOnlineLanguage)
#include "tst_online_language.moc"
