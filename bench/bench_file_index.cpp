// File index costs: the scanner's walk over 100 000 files in 10 000
// folders, a name search over 200 000 indexed rows, and a SMART folder's
// files (10 000 records, five rules, one of them a REGEX; and with a
// pattern written to backtrack).

#include "core/database.h"
#include "core/file_index.h"
#include "core/filesystem_scanner.h"
#include "core/smart_rules.h"
#include "core/sqlite.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <memory>

using namespace kestrune;

namespace {

QString sandbox()
{
    return QString::fromLocal8Bit(std::getenv("KESTRUNE_TEST_SANDBOX"));
}

// 10 000 folders of 10 files each, made once per run.
QString bigTree()
{
    static QString root;
    if (!root.isEmpty())
        return root;
    root = sandbox() + QStringLiteral("/tree");
    for (int d = 0; d < 10000; ++d) {
        const QString folder = root + QStringLiteral("/g%1/d%2").arg(d / 100).arg(d);
        QDir().mkpath(folder);
        for (int f = 0; f < 10; ++f) {
            QFile file(folder + QStringLiteral("/file%1.txt").arg(f));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
    }
    return root;
}

std::shared_ptr<core::DatabaseManager> indexOf(int rows)
{
    static std::shared_ptr<core::DatabaseManager> db;
    if (db)
        return db;
    db = std::make_shared<core::DatabaseManager>(sandbox() + QStringLiteral("/index.db"));
    db->transaction([&](core::Connection &conn) {
        QList<QVariantList> batch;
        for (int i = 0; i < rows; ++i) {
            const QString name = QStringLiteral("%1 report %2.pdf").arg(i % 7 ? QStringLiteral("Annual") : QStringLiteral("Draft")).arg(i);
            batch.append({QStringLiteral("/data/%1/").arg(i % 500) + name, name, QStringLiteral("pdf"), i, 1.0 * i, 1.0 * i});
        }
        conn.execute_many(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, "
                                         "mtime, ctime) VALUES (?, ?, ?, ?, ?, ?)"),
                          batch);
    });
    return db;
}

void BM_ScanTree(benchmark::State &state)
{
    const QString root = bigTree();
    core::FilesystemScanner scanner(QSet<QString>{QStringLiteral("/nonexistent")});
    for (auto _ : state) {
        auto scan = scanner.scan_directory(root);
        qint64 files = 0;
        while (scan.next())
            ++files;
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_ScanTree)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SearchFiles(benchmark::State &state)
{
    core::FileIndexManager index(indexOf(200000));
    for (auto _ : state)
        benchmark::DoNotOptimize(index.search_files(QStringLiteral("report 1999"), std::nullopt, 60));
}
BENCHMARK(BM_SearchFiles)->Unit(benchmark::kMillisecond);

QList<core::FileRecord> records(int count)
{
    QList<core::FileRecord> out;
    for (int i = 0; i < count; ++i) {
        core::FileRecord r;
        r.filename = QStringLiteral("Annual report %1 %2.pdf").arg(i).arg(QString(i % 40, QLatin1Char('a')));
        r.extension = QStringLiteral("pdf");
        r.original_path = QStringLiteral("/home/u/Documents/") + r.filename;
        r.size_bytes = i * 10;
        r.mtime = 1.7e9;
        out.append(r);
    }
    return out;
}

void matching(benchmark::State &state, const QString &pattern)
{
    static int run = 0;
    const auto db = std::make_shared<core::DatabaseManager>(sandbox() + QStringLiteral("/rules_%1.db").arg(++run));
    const qint64 folder = db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('W')"));
        conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, 'S')"),
                     {conn.last_insert_rowid()});
        return conn.last_insert_rowid();
    });
    core::SmartViewRuleEngine engine(db);
    engine.add_rule(folder, core::RuleField::EXTENSION, core::RuleOperator::IN_LIST, QStringLiteral("pdf, docx"));
    engine.add_rule(folder, core::RuleField::SIZE_BYTES, core::RuleOperator::GREATER_THAN, QStringLiteral("-1"));
    engine.add_rule(folder, core::RuleField::ORIGINAL_PATH, core::RuleOperator::STARTS_WITH, QStringLiteral("/home/u"));
    engine.add_rule(folder, core::RuleField::MTIME_DAYS, core::RuleOperator::GREATER_THAN, QStringLiteral("1"));
    engine.add_rule(folder, core::RuleField::FILENAME, core::RuleOperator::REGEX, pattern);
    const QList<core::FileRecord> files = records(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_matching_files(folder, files));
}

void BM_MatchingFiles(benchmark::State &state)
{
    matching(state, QStringLiteral("report\\s+\\d+"));
}
BENCHMARK(BM_MatchingFiles)->Unit(benchmark::kMillisecond);

void BM_MatchingFilesHostile(benchmark::State &state)
{
    matching(state, QStringLiteral("(a+)+$"));
}
BENCHMARK(BM_MatchingFilesHostile)->Unit(benchmark::kMillisecond);

} // namespace
