/*
 * Runs SQL written with `?` placeholders over one libpq connection and hands rows back as Qt
 * values. run() finds the statement in a cache keyed by the SQL text or prepares it, turns the
 * arguments into bytes with bound(), and reads the text results through value_of(). Failed
 * statements are reported by a false return and a filled Failure, whose `connection_lost` tells a
 * broken link from a refused statement. Prepared statements belong to one server session, so
 * reconnect() has to empty the cache. The methods take no lock, so calls on one object must not
 * overlap.
 */
#include "PgConnection.h"

#include <QtEndian>

#include <libpq-fe.h>

#include <bit>
#include <cstring>

namespace {

// Type ids of the built-in types this server reads and binds (fixed in every PostgreSQL).
constexpr Oid BOOL_OID = 16;
constexpr Oid BYTEA_OID = 17;
constexpr Oid INT8_OID = 20;
constexpr Oid INT2_OID = 21;
constexpr Oid INT4_OID = 23;
constexpr Oid TEXT_OID = 25;
constexpr Oid OID_OID = 26;
constexpr Oid FLOAT4_OID = 700;
constexpr Oid FLOAT8_OID = 701;
constexpr Oid NUMERIC_OID = 1700;
constexpr Oid TEXT_ARRAY_OID = 1009;
constexpr Oid INT8_ARRAY_OID = 1016;
constexpr Oid FLOAT8_ARRAY_OID = 1022;

// `?` placeholders become `$1`, `$2`, ...; question marks inside quotes stay.
QByteArray numbered(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    QByteArray out;
    out.reserve(text.size() + 16);
    // The quote character being scanned, 0 outside quotes. A doubled quote closes and reopens at
    // once, so it needs no case of its own. `a = ? AND b = '?' AND c = ?` becomes `a = $1 AND b =
    // '?' AND c = $2`. Going byte by byte is fine in UTF-8, where bytes of multi-byte characters
    // never equal an ASCII one.
    char quote = 0;
    int next = 1;
    for (const char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out.append(c);
        } else if (c == '\'' || c == '"') {
            quote = c;
            out.append(c);
        } else if (c == '?') {
            out.append('$').append(QByteArray::number(next++));
        } else {
            out.append(c);
        }
    }
    return out;
}

void put32(QByteArray& out, qint32 value)
{
    // PostgreSQL's binary formats are in network byte order, whatever the host uses.
    const qint32 be = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&be), 4);
}

void put64(QByteArray& out, qint64 value)
{
    const qint64 be = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&be), 8);
}

// The binary form of a one-dimensional array without nulls: a header, then each element's length
// and bytes.
template <typename List, typename Put>
QByteArray array_of(const List& items, Oid element, Put put)
{
    // The header holds the number of dimensions, a has-nulls flag and the element type, then the
    // size and lower bound of the dimension. An empty list has zero dimensions and ends after 12
    // bytes; two qint64 items take 20 bytes of header and 2 × 12 of elements, 44 in all.
    QByteArray out;
    put32(out, items.isEmpty() ? 0 : 1);
    put32(out, 0);
    put32(out, qint32(element));
    if (!items.isEmpty()) {
        put32(out, qint32(items.size()));
        put32(out, 1);
    }
    // `put` must write the element's length itself, ahead of its bytes.
    for (const auto& item : items)
        put(out, item);
    return out;
}

// Which array type a list argument binds as, 0 for a plain value.
Oid array_type(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return TEXT_ARRAY_OID;
    default:
        if (value.metaType() == QMetaType::fromType<QList<qint64>>())
            return INT8_ARRAY_OID;
        if (value.metaType() == QMetaType::fromType<QList<double>>())
            return FLOAT8_ARRAY_OID;
        // As a parameter type in prepare(), 0 leaves it to the server to infer the type from the
        // statement.
        return 0;
    }
}

// One argument ready for libpq. run() passes pointers into `bytes`, so it has to outlive the call
// that sends it.
struct Bound {
    QByteArray bytes;
    bool null = false;
    bool binary = false;
};

Bound bound(const QVariant& value)
{
    // In Qt 6 a QVariant holding a null QString or QByteArray is not itself null, so those bind as
    // empty values; SQL NULL takes an invalid or typed-null QVariant.
    if (!value.isValid() || value.isNull())
        return {{}, true, false};
    switch (array_type(value)) {
    case TEXT_ARRAY_OID:
        return {array_of(value.toStringList(), TEXT_OID,
                         [](QByteArray& out, const QString& s) {
                             const QByteArray utf8 = s.toUtf8();
                             put32(out, qint32(utf8.size()));
                             out.append(utf8);
                         }),
                false, true};
    case INT8_ARRAY_OID:
        return {array_of(value.value<QList<qint64>>(), INT8_OID,
                         [](QByteArray& out, qint64 v) {
                             put32(out, 8);
                             put64(out, v);
                         }),
                false, true};
    case FLOAT8_ARRAY_OID:
        return {array_of(value.value<QList<double>>(), FLOAT8_OID,
                         [](QByteArray& out, double v) {
                             put32(out, 8);
                             // The bits of the double are sent unchanged as a 64-bit integer, so
                             // no rounding takes place.
                             put64(out, std::bit_cast<qint64>(v));
                         }),
                false, true};
    default:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return {value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false")};
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return {QByteArrayLiteral("NaN")};
        if (std::isinf(d))
            return {d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity")};
        // 17 significant digits are enough for a double to read back as exactly the same value;
        // 0.1 goes out as 0.10000000000000001.
        return {QByteArray::number(d, 'g', 17)};
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return {QByteArray::number(value.toLongLong())};
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return {QByteArray::number(value.toULongLong())};
    case QMetaType::QByteArray:
        // Sent in binary, so zero bytes pass and nothing needs escaping.
        return {value.toByteArray(), false, true};
    default:
        return {value.toString().toUtf8()};
    }
}

// A null that still carries its column's type, using the same Qt type that value_of() gives for
// that column. The two switches have to change together.
QVariant typed_null(Oid type)
{
    switch (type) {
    case BOOL_OID:
        return QVariant(QMetaType::fromType<bool>());
    case INT2_OID:
    case INT4_OID:
        return QVariant(QMetaType::fromType<int>());
    case INT8_OID:
    case OID_OID:
        return QVariant(QMetaType::fromType<qlonglong>());
    case FLOAT4_OID:
    case FLOAT8_OID:
    case NUMERIC_OID:
        return QVariant(QMetaType::fromType<double>());
    case BYTEA_OID:
        return QVariant(QMetaType::fromType<QByteArray>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

// A value of the text form as the type it has.
QVariant value_of(Oid type, const char* text, int length)
{
    // NUMERIC becomes a double, so digits beyond a double's precision are lost. That includes SUM
    // over a bigint column, which PostgreSQL returns as NUMERIC.
    switch (type) {
    case BOOL_OID:
        return text[0] == 't';
    case INT2_OID:
    case INT4_OID:
        // fromRawData() does not copy: the view borrows the result's memory and must not outlive
        // this expression.
        return QByteArray::fromRawData(text, length).toInt();
    case INT8_OID:
    case OID_OID:
        return qlonglong(QByteArray::fromRawData(text, length).toLongLong());
    case FLOAT4_OID:
    case FLOAT8_OID:
    case NUMERIC_OID: {
        const QByteArray number = QByteArray::fromRawData(text, length);
        if (number == "NaN")
            return std::numeric_limits<double>::quiet_NaN();
        if (number == "Infinity")
            return std::numeric_limits<double>::infinity();
        if (number == "-Infinity")
            return -std::numeric_limits<double>::infinity();
        return number.toDouble();
    }
    case BYTEA_OID: {
        std::size_t size = 0;
        // Reads up to the terminating zero that libpq puts after each value, so `length` is not
        // needed. The buffer it allocates is copied, then released with libpq's own function.
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(size));
        PQfreemem(raw);
        return bytes;
    }
    default:
        return QString::fromUtf8(text, length);
    }
}

// Frees the result on every way out of a scope. PQclear() accepts null, which libpq returns when
// it cannot build a result at all.
struct ResultHolder {
    PGresult* result;
    ~ResultHolder() { PQclear(result); }
};

} // namespace

PgConnection::PgConnection(const DbConfig& config, const QString& settings)
{
    QString server_options = settings;
    QList<QByteArray> keys;
    QList<QByteArray> values;
    // Empty values are left out, so libpq falls back to its own defaults for them. Both lists own
    // copies of the text, which lets callers pass temporaries.
    const auto set = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            keys.append(key);
            values.append(value.toUtf8());
        }
    };
    set("host", config.host);
    if (config.port > 0)
        set("port", QString::number(config.port));
    set("user", config.user);
    set("password", config.password);
    set("dbname", config.database);
    set("client_encoding", QStringLiteral("UTF8"));
    set("application_name", QStringLiteral("zerbostan-server"));
    // Extra parameters come as `key=value` pairs separated by semicolons; entries with no `=` or
    // nothing before it are skipped. libpq uses the last value of a repeated keyword, so
    // `application_name=x` here replaces the one set above.
    for (const QString& option : config.options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype at = option.indexOf(QLatin1Char('='));
        if (at <= 0)
            continue;
        const QString key = option.left(at).trimmed();
        // Joined with `settings` instead of replacing it. The configured part goes first, as the
        // server applies these switches in order and the later one wins.
        if (key == QLatin1String("options"))
            server_options = option.mid(at + 1) + QLatin1Char(' ') + server_options;
        else
            set(key.toUtf8().constData(), option.mid(at + 1));
    }
    set("options", server_options.trimmed());
    // These only borrow from `keys` and `values`, which must stay unchanged until the connect call
    // returns.
    std::vector<const char*> key_ptrs;
    std::vector<const char*> value_ptrs;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        key_ptrs.push_back(keys[i].constData());
        value_ptrs.push_back(values[i].constData());
    }
    key_ptrs.push_back(nullptr);
    value_ptrs.push_back(nullptr);
    // Blocks until connected or failed. A failed attempt still gives an object holding the error
    // text, so callers check ok(). The 0 has the database name taken literally, not expanded as a
    // connection string.
    conn_ = PQconnectdbParams(key_ptrs.data(), value_ptrs.data(), 0);
}

PgConnection::~PgConnection()
{
    if (conn_)
        PQfinish(conn_);
}

// The state libpq last saw; nothing is sent, so a link that broke silently still looks open until
// the next statement.
bool PgConnection::ok() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

QString PgConnection::error() const
{
    return conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : QStringLiteral("out of memory");
}

bool PgConnection::reconnect()
{
    // The new session knows none of the old statements, and a name kept here would fail on
    // execution.
    prepared_.clear();
    PQreset(conn_);
    return ok();
}

PgConnection::Failure PgConnection::failure_of(PGresult* result) const
{
    Failure failure;
    // Errors raised by libpq itself, such as a dropped connection, carry no SQLSTATE, so `state`
    // stays empty for them.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    failure.state = state ? QString::fromLatin1(state) : QString();
    failure.message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_)).trimmed();
    if (failure.message.isEmpty())
        failure.message = error();
    failure.connection_lost = PQstatus(conn_) != CONNECTION_OK;
    return failure;
}

bool PgConnection::prepare(const QString& sql, const QVariantList& args, Prepared* out, Failure* failure)
{
    Prepared prepared;
    // The counter is not reset, so a name is not reused, even after reconnect() or a failed
    // prepare.
    prepared.name = "z" + QByteArray::number(next_name_++);
    // Types are settled by the arguments of the first call with this SQL text; later calls reuse
    // the cached statement without looking at them again.
    for (const QVariant& arg : args)
        prepared.types.push_back(array_type(arg));
    const ResultHolder result{PQprepare(conn_, prepared.name.constData(), numbered(sql).constData(),
                                        int(prepared.types.size()), prepared.types.data())};
    if (PQresultStatus(result.result) != PGRES_COMMAND_OK) {
        *failure = failure_of(result.result);
        return false;
    }
    *out = prepared_.insert(sql, std::move(prepared)).value();
    return true;
}

bool PgConnection::run(const QString& sql, const QVariantList& args, QList<QList<QVariant>>* rows, int* affected,
                       Failure* failure)
{
    auto it = prepared_.constFind(sql);
    Prepared fresh;
    const Prepared* prepared = nullptr;
    if (it != prepared_.cend()) {
        prepared = &it.value();
    } else {
        if (!prepare(sql, args, &fresh, failure))
            return false;
        prepared = &fresh;
    }

    // Holds the bytes for the pointers gathered below, so it is filled completely first and lives
    // until the statement has run.
    std::vector<Bound> values;
    values.reserve(std::size_t(args.size()));
    for (const QVariant& arg : args)
        values.push_back(bound(arg));
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Bound& value : values) {
        // A null pointer is how libpq is told SQL NULL; an empty text has a valid pointer and
        // stays an empty string. Lengths count only for binary values.
        pointers.push_back(value.null ? nullptr : value.bytes.constData());
        lengths.push_back(int(value.bytes.size()));
        formats.push_back(value.binary ? 1 : 0);
    }
    // The last 0 asks for results in text form, which value_of() relies on.
    const ResultHolder result{PQexecPrepared(conn_, prepared->name.constData(), int(values.size()), pointers.data(),
                                             lengths.data(), formats.data(), 0)};
    // A query that finds no rows still reports PGRES_TUPLES_OK, so an empty result is not a
    // failure.
    const ExecStatusType status = PQresultStatus(result.result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        *failure = failure_of(result.result);
        return false;
    }
    if (affected) {
        // Empty for commands that report no row count, such as CREATE TABLE, which gives 0.
        const char* count = PQcmdTuples(result.result);
        *affected = count && *count ? std::atoi(count) : 0;
    }
    if (rows) {
        const int count = PQntuples(result.result);
        const int columns = PQnfields(result.result);
        std::vector<Oid> types(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            types[std::size_t(c)] = PQftype(result.result, c);
        rows->reserve(count);
        for (int r = 0; r < count; ++r) {
            QList<QVariant> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                const Oid type = types[std::size_t(c)];
                // The null test has to come first, because PQgetvalue() returns an empty string
                // for a null too.
                row.append(PQgetisnull(result.result, r, c)
                               ? typed_null(type)
                               : value_of(type, PQgetvalue(result.result, r, c), PQgetlength(result.result, r, c)));
            }
            rows->append(std::move(row));
        }
    }
    return true;
}

// Sends the text as it is, without arguments, placeholder numbering or the statement cache, and
// drops any rows. PQexec() accepts several statements separated by semicolons and returns the
// result of the last one run.
bool PgConnection::command(const QString& sql, Failure* failure)
{
    const ResultHolder result{PQexec(conn_, sql.toUtf8().constData())};
    const ExecStatusType status = PQresultStatus(result.result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        *failure = failure_of(result.result);
        return false;
    }
    return true;
}
