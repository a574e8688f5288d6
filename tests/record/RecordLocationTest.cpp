// What a --record value names, and the records that cannot be opened.
#include "RecordTestBase.h"

#include "record/RecordLocation.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// A location as one line: "kind database|host|port|user|password|options"; none: refused.
std::optional<std::string> told(const char* where)
{
    QString reason;
    const std::optional<record::Location> l = record::ParseLocation(QString::fromUtf8(where), &reason);
    if (!l)
        return reason.isEmpty() ? std::optional<std::string>("refused without a reason") : std::nullopt;
    const QString kind = l->kind == record::Location::Kind::SQLite ? QStringLiteral("sqlite") : QStringLiteral("pg");
    const QString port = l->port ? QString::number(*l->port) : QString();
    return QStringList{kind + QLatin1Char(' ') + l->database, l->host, port, l->user, l->password, l->options}
        .join(QLatin1Char('|'))
        .toStdString();
}

struct LocationCase {
    const char* where;
    std::optional<std::string> location;
};

// where                                                       kind database|host|port|user|password|options
const LocationCase kLocations[] = {
    {"/srv/line/record.sqlite",                                 "sqlite /srv/line/record.sqlite|||||"},
    {"/data/a=b.sqlite",                                        "sqlite /data/a=b.sqlite|||||"},
    {"postgresql://op:s%40cret@db.line:5433/serials",           "pg serials|db.line|5433|op|s@cret|"},
    {"postgresql://postgres@%2Ftmp%2Fpg:5499/line",             "pg line|/tmp/pg|5499|postgres||"},
    {"postgres://[::1]/line?sslmode=require",                   "pg line|::1||||sslmode=require"},
    {"host=/tmp/x port=5433 dbname=line user=postgres",         "pg line|/tmp/x|5433|postgres||"},
    {"dbname = line password='it\\'s' application_name='a b'", "pg line||||it's|application_name='a b'"},
    {"postgresql://db.line:http/line",                          std::nullopt},
    {"host=db port=70000",                                      std::nullopt},
    {"host='db",                                                std::nullopt},
    {"",                                                        std::nullopt},
};

class RecordLocationParse : public ::testing::TestWithParam<LocationCase> {};

TEST_P(RecordLocationParse, NamesTheDatabaseAndHowToReachIt)
{
    EXPECT_EQ(told(GetParam().where), GetParam().location) << GetParam().where;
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

} // namespace
