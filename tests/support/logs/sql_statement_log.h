#pragma once

// Records the SQL statements that the calling thread's kept connection of a
// database runs while the log lives, so a test can say "nothing was read"
// or "one write block" without a seam in the code under test. Only the
// calling thread's connection is watched: workers (the metadata back-fill)
// use connections of their own.

#include "core/storage/database.h"
#include "core/storage/sqlite.h"

#include <sqlite3.h>

#include <QString>
#include <QStringList>

namespace kestrune::test {

class SqlStatementLog
{
public:
    explicit SqlStatementLog(core::DatabaseManager &db)
    {
        db.connection([this](core::Connection &conn) {
            m_handle = conn.handle();
            sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &SqlStatementLog::on_statement, this);
        });
    }
    ~SqlStatementLog() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    SqlStatementLog(const SqlStatementLog &) = delete;
    SqlStatementLog &operator=(const SqlStatementLog &) = delete;

    const QStringList &statements() const { return m_statements; }
    // Statements whose text holds `part` (letter case ignored).
    qsizetype count(const QString &part) const { return m_statements.filter(part, Qt::CaseInsensitive).size(); }
    // Write blocks begun: the layer opens each with a plain BEGIN.
    qsizetype write_blocks() const
    {
        qsizetype n = 0;
        for (const QString &statement : m_statements)
            n += statement.trimmed().compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0;
        return n;
    }
    void clear() { m_statements.clear(); }

private:
    static int on_statement(unsigned, void *self, void *, void *text)
    {
        const char *sql = static_cast<const char *>(text);
        // Statements run from inside triggers come as "-- ..." comments.
        if (sql && sql[0] != '-')
            static_cast<SqlStatementLog *>(self)->m_statements << QString::fromUtf8(sql);
        return 0;
    }

    sqlite3 *m_handle = nullptr;
    QStringList m_statements;
};

} // namespace kestrune::test
