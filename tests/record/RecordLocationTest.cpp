// What a --record value names, and the records that cannot be opened.
#include "RecordTestBase.h"

#include "record/RecordLocation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

using Kind = record::Location::Kind;

struct LocationCase {
    const char* where;
    bool parses;
    Kind kind;
    const char* database;
    const char* host;
    std::optional<int> port;
    const char* user;
    const char* password;
    const char* options;
};

//  where                                                      parses  kind               database                    host        port           user         password   options
const LocationCase kLocations[] = {
    {"/srv/line/record.sqlite",                                 true,   Kind::SQLite,      "/srv/line/record.sqlite",  "",         std::nullopt,  "",          "",        ""},
    {"record.sqlite",                                           true,   Kind::SQLite,      "record.sqlite",            "",         std::nullopt,  "",          "",        ""},
    {"/data/a=b.sqlite",                                        true,   Kind::SQLite,      "/data/a=b.sqlite",         "",         std::nullopt,  "",          "",        ""},
    {"postgresql://db.line/serials",                            true,   Kind::PostgreSQL,  "serials",                  "db.line",  std::nullopt,  "",          "",        ""},
    {"postgresql://op:s%40cret@db.line:5433/serials",           true,   Kind::PostgreSQL,  "serials",                  "db.line",  5433,          "op",        "s@cret",  ""},
    {"postgresql://postgres@%2Ftmp%2Fpg:5499/line",             true,   Kind::PostgreSQL,  "line",                     "/tmp/pg",  5499,          "postgres",  "",        ""},
    {"postgres://[::1]:5432/line?sslmode=require",              true,   Kind::PostgreSQL,  "line",                     "::1",      5432,          "",          "",        "sslmode=require"},
    {"postgresql://db.line:http/line",                          false,  Kind::PostgreSQL,  "",                         "",         std::nullopt,  "",          "",        ""},
    {"host=/tmp/x port=5433 dbname=line user=postgres",         true,   Kind::PostgreSQL,  "line",                     "/tmp/x",   5433,          "postgres",  "",        ""},
    {"dbname = line password='it''s' sslmode=disable",          false,  Kind::PostgreSQL,  "",                         "",         std::nullopt,  "",          "",        ""},
    {"dbname = line password='it\\'s' application_name='a b'",  true,   Kind::PostgreSQL,  "line",                     "",         std::nullopt,  "",          "it's",    "application_name='a b'"},
    {"host=db port=70000",                                      false,  Kind::PostgreSQL,  "",                         "",         std::nullopt,  "",          "",        ""},
    {"host='db",                                                false,  Kind::PostgreSQL,  "",                         "",         std::nullopt,  "",          "",        ""},
    {"",                                                        false,  Kind::SQLite,      "",                         "",         std::nullopt,  "",          "",        ""},
};

class RecordLocationParse : public ::testing::TestWithParam<LocationCase> {};

TEST_P(RecordLocationParse, NamesTheDatabaseAndHowToReachIt)
{
    const LocationCase& c = GetParam();
    QString reason;
    const std::optional<record::Location> location = record::ParseLocation(QString::fromUtf8(c.where), &reason);
    ASSERT_EQ(location.has_value(), c.parses) << reason.toStdString();
    if (!location) {
        EXPECT_FALSE(reason.isEmpty());
        return;
    }
    EXPECT_EQ(location->kind, c.kind);
    EXPECT_EQ(location->database, QString::fromUtf8(c.database));
    EXPECT_EQ(location->host, QString::fromUtf8(c.host));
    EXPECT_EQ(location->port, c.port);
    EXPECT_EQ(location->user, QString::fromUtf8(c.user));
    EXPECT_EQ(location->password, QString::fromUtf8(c.password));
    EXPECT_EQ(location->options, QString::fromUtf8(c.options));
}

INSTANTIATE_TEST_SUITE_P(Table, RecordLocationParse, ::testing::ValuesIn(kLocations));

TEST(RecordOpen, AnSQLitePathThatCannotBeMadeIsRefusedWithAReason)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain"));
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QString reason;
    EXPECT_FALSE(record::Record::Open(file + QStringLiteral("/line/record.sqlite"), &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("folder"))) << reason.toStdString();
}

TEST(RecordOpen, AFileThatIsNoDatabaseIsRefusedWithAReason)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    QFile notes(file);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray(4096, 'x'));
    notes.close();
    QString reason;
    EXPECT_FALSE(record::Record::Open(file, &reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(RecordOpen, AStoppedServerIsRefusedAtOnceWithAReason)
{
    if (!PostgresServer::BinFolder())
        GTEST_SKIP() << "PostgreSQL is not installed";
    PostgresServer server;
    ASSERT_TRUE(server.started());
    server.Stop();
    for (const QString& where : {server.ConnectionString(), server.Url()}) {
        QElapsedTimer elapsed;
        elapsed.start();
        QString reason;
        EXPECT_FALSE(record::Record::Open(where, &reason));
        EXPECT_TRUE(reason.contains(QStringLiteral("server"))) << reason.toStdString();
        // No socket is there: the refusal comes from the system, long before any connect time-out.
        EXPECT_LT(elapsed.elapsed(), 9000);
    }
}

TEST(RecordOpen, ARecordOfANewerVersionIsRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.sqlite"));
    QString reason;
    ASSERT_TRUE(record::Record::Open(file, &reason)) << reason.toStdString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (2)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    EXPECT_FALSE(record::Record::Open(file, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("newer"))) << reason.toStdString();
}

TEST(RecordOpen, DefaultPathLiesInTheUsersDataFolder)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    EXPECT_EQ(record::Record::DefaultPath(), dir.filePath(QStringLiteral("Corvane-Host/record.sqlite")));
    QString reason;
    EXPECT_TRUE(record::Record::Open(record::Record::DefaultPath(), &reason)) << reason.toStdString();
    EXPECT_TRUE(QFile::exists(record::Record::DefaultPath()));
}

} // namespace
