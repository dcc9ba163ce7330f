// The server's database connection: values reach the database and come back exactly as they went,
// lists bind as arrays on PostgreSQL, faults are told apart, and a connection the database dropped
// is opened again where that is safe.

#include "ServerProcess.h"
#include "Sql.h"

#include <QtTest>

#include <cmath>

// Drives Sql against a real database, on a TestDatabase that each test makes for itself, so the
// same CREATE TABLE can run again for the next row. command runs the table definitions, exec
// returns the number of rows a statement touched, and row and rows read back. A failed statement
// arrives as a DbError, whose flags tell a duplicate key, and a fault worth running again, from
// the rest. The checks use the connection that comes with the database; only the last one opens a
// second beside it, so that one can cut off the other.
class TestServerSql : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_BACKEND(); }
    void values_come_back_as_they_went_data();
    void values_come_back_as_they_went();
    void question_marks_in_quotes_stay();
    void lists_bind_as_arrays();
    void faults_are_told_apart_data();
    void faults_are_told_apart();
    void a_dropped_connection_opens_again();

private:
    static DbConfig config_of(const TestDatabase& db)
    {
        QString error;
        return *DbConfig::parse(db.url, &error);
    }
};

void TestServerSql::values_come_back_as_they_went_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");

    // Pasted into the statement, this text could end the literal or pass for a placeholder; bound
    // as a value it has to come back untouched.
    QTest::newRow("text with quotes, backslash and ?") << "t" << QVariant(QStringLiteral("it's \"so\" \\ ? $1 ;--"));
    QTest::newRow("Turkish text") << "t" << QVariant(QStringLiteral("Şükrü'nün Manavı — ığüşöç İI"));
    QTest::newRow("empty text") << "t" << QVariant(QStringLiteral(""));
    QTest::newRow("null") << "t" << QVariant();
    // This is 2^53 + 1. A double would round it to 9,007,199,254,740,992, so a whole number that
    // passed through one on its way would be caught.
    QTest::newRow("beyond a double's integers") << "i" << QVariant(qint64(9'007'199'254'740'993));
    QTest::newRow("negative whole") << "i" << QVariant(qint64(-42));
    QTest::newRow("int") << "i" << QVariant(int(7));
    QTest::newRow("0.1 + 0.2") << "d" << QVariant(0.1 + 0.2);
    QTest::newRow("smallest double") << "d" << QVariant(5e-324);
    QTest::newRow("large double") << "d" << QVariant(1.7976931348623157e308);
    QTest::newRow("negative double") << "d" << QVariant(-12.5);
    QTest::newRow("true") << "b" << QVariant(true);
    QTest::newRow("false") << "b" << QVariant(false);
}

void TestServerSql::values_come_back_as_they_went()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    TestDatabase db;
    Sql& sql = db.sql();
    sql.command(QStringLiteral("CREATE TABLE v (t TEXT, i BIGINT, d DOUBLE PRECISION, b BOOLEAN)"));
    // Only the value can be bound; the column name is pasted in, and comes from the fixed t, i, d
    // and b of the data table.
    QCOMPARE(sql.exec(QStringLiteral("INSERT INTO v (%1) VALUES (?)").arg(column), {value}), 1);
    const auto row = sql.row(QStringLiteral("SELECT %1 FROM v").arg(column));
    QVERIFY(row);
    const QVariant back = row->value(0);
    if (!value.isValid()) {
        QVERIFY(back.isNull());
    } else if (column == QLatin1String("t")) {
        QVERIFY(!back.isNull());
        QCOMPARE(back.toString(), value.toString());
    } else if (column == QLatin1String("i")) {
        QCOMPARE(back.toLongLong(), value.toLongLong());
    } else if (column == QLatin1String("d")) {
        QCOMPARE(back.toDouble(), value.toDouble());
    } else {
        QCOMPARE(back.toBool(), value.toBool());
    }
    // The same value finds its row again as a condition.
    const auto found = sql.row(QStringLiteral("SELECT COUNT(*) FROM v WHERE %1 = ?").arg(column), {value});
    // Null equals nothing in SQL, not even null, so that row counts 0 and the others 1.
    QCOMPARE(found->value(0).toLongLong(), value.isValid() ? 1 : 0);
}

void TestServerSql::question_marks_in_quotes_stay()
{
    TestDatabase db;
    // Three question marks but one value: the two inside quotes are text, and only the last takes
    // the 41.
    const auto row = db.sql().row(QStringLiteral("SELECT '?' || 'a\"?\"', ? + 1"), {41});
    QVERIFY(row);
    QCOMPARE(row->value(0).toString(), QStringLiteral("?a\"?\""));
    QCOMPARE(row->value(1).toLongLong(), 42);
}

void TestServerSql::lists_bind_as_arrays()
{
    if (!TestDatabase::is_pg())
        QSKIP("arrays are PostgreSQL's");
    TestDatabase db;
    Sql& sql = db.sql();
    const QList<qint64> ids{3, -1, 9'007'199'254'740'993};
    const QList<double> amounts{0.1 + 0.2, -0.0, 1e300};
    // Commas, braces, quotes, backslashes and the empty string all need care in PostgreSQL's array
    // syntax; unescaped, they would split, change or lose an element.
    const QStringList texts{QStringLiteral("a,b"), QStringLiteral("{\"x\": [1, \"\\\\\"]}"), QStringLiteral(""),
                            QStringLiteral("Çay ? 'ocak'")};
    // unnest lays the arrays side by side, 3, 3 and 4 long, which makes four rows. ORDINALITY
    // numbers them, so that the order can be asked for.
    const QList<Row> rows = sql.rows(QStringLiteral("SELECT i, d, t FROM unnest(?::bigint[], ?::float8[], ?::text[])"
                                                    " WITH ORDINALITY AS u(i, d, t, n) ORDER BY n"),
                                     {QVariant::fromValue(ids), QVariant::fromValue(amounts), texts});
    QCOMPARE(rows.size(), texts.size());
    for (qsizetype n = 0; n < rows.size(); ++n) {
        QCOMPARE(rows[n].value(2).toString(), texts[n]);
        if (n < ids.size()) {
            QCOMPARE(rows[n].value(0).toLongLong(), ids[n]);
            QCOMPARE(rows[n].value(1).toDouble(), amounts[n]);
        } else {
            // The shorter arrays end in nulls.
            QVERIFY(rows[n].value(0).isNull());
        }
    }
    const auto none = sql.row(QStringLiteral("SELECT cardinality(?::bigint[])"), {QVariant::fromValue(QList<qint64>())});
    QCOMPARE(none->value(0).toLongLong(), 0);
}

void TestServerSql::faults_are_told_apart_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("unique_violation");

    QTest::newRow("duplicate key") << "INSERT INTO k (id) VALUES (1)" << true;
    QTest::newRow("no such table") << "INSERT INTO missing (id) VALUES (1)" << false;
    QTest::newRow("bad statement") << "INSERT INTO k VALUES (" << false;
}

void TestServerSql::faults_are_told_apart()
{
    QFETCH(QString, statement);
    QFETCH(bool, unique_violation);
    TestDatabase db;
    Sql& sql = db.sql();
    sql.command(QStringLiteral("CREATE TABLE k (id INTEGER PRIMARY KEY)"));
    sql.exec(QStringLiteral("INSERT INTO k (id) VALUES (1)"));
    try {
        // QFAIL returns from the test if nothing is thrown. All three statements must raise
        // DbError, and none is worth retrying, since the same statement would fail the same way
        // again.
        sql.exec(statement);
        QFAIL("the statement went through");
    } catch (const DbError& e) {
        QCOMPARE(e.unique_violation, unique_violation);
        QVERIFY(!e.retryable);
    }
    // The connection goes on working.
    QCOMPARE(sql.row(QStringLiteral("SELECT COUNT(*) FROM k"))->value(0).toLongLong(), 1);
}

void TestServerSql::a_dropped_connection_opens_again()
{
    if (!TestDatabase::is_pg())
        QSKIP("only a database server drops connections");
    TestDatabase db;
    Sql sql(config_of(db), QStringLiteral("dropped"), Sql::Mode::ReadWrite);
    sql.command(QStringLiteral("CREATE TABLE k (id INTEGER PRIMARY KEY)"));
    const QString insert = QStringLiteral("INSERT INTO k (id) VALUES (?)");
    sql.exec(insert, {1});
    // Ends the server process behind sql from db's own connection. The process id is asked for on
    // every call, because a reopened connection gets a new one.
    const auto drop = [&] {
        const qint64 backend = sql.row(QStringLiteral("SELECT pg_backend_pid()"))->value(0).toLongLong();
        db.sql().rows(QStringLiteral("SELECT pg_terminate_backend(?::int)"), {backend});
    };

    // Outside a transaction the statement is sent again on a new connection, prepared anew.
    drop();
    QCOMPARE(sql.exec(insert, {2}), 1);

    // Inside one the transaction is lost: the fault goes to the caller, to run it again.
    sql.begin();
    sql.exec(insert, {3});
    drop();
    try {
        sql.exec(insert, {4});
        QFAIL("the statement went through on a dropped connection");
    } catch (const DbError& e) {
        QVERIFY(e.retryable);
    }
    // The rollback leaves the lost transaction behind and must not throw, as it stands outside the
    // try. Inserting 3 then meets no duplicate key, because the first 3 was never committed.
    sql.rollback();
    QCOMPARE(sql.exec(insert, {3}), 1);
    // Counted over db's connection, which sees only what sql has committed: 1, 2 and 3.
    QCOMPARE(db.sql().row(QStringLiteral("SELECT COUNT(*) FROM k"))->value(0).toLongLong(), 3);
}

QTEST_GUILESS_MAIN(TestServerSql)
#include "tst_server_sql.moc"
