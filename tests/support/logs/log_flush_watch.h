#pragma once

// Watches what SQLite does inside each write lock: while a LogFlushWatch
// lives, every database opened from then on goes through a file system that
// notes, for each time a thread held a database's write lock, how many
// frames it wrote to the write-ahead log and whether it flushed the log
// before letting go. A flush inside the lock is what another writer waits
// for. The watch must outlive every connection opened while it lived.

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrune::test {

class LogFlushWatch
{
public:
    struct WriteLock
    {
        std::thread::id thread;
        int frames = 0;
        bool flushed = false;
    };

    LogFlushWatch()
    {
        s_real = sqlite3_vfs_find(nullptr);
        m_vfs = *s_real;
        m_vfs.zName = "kestrune-log-flush-watch";
        m_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        m_vfs.xOpen = open;
        sqlite3_vfs_register(&m_vfs, 1);
        const std::lock_guard guard(s_lock);
        s_locks.clear();
    }
    ~LogFlushWatch()
    {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_real, 1);
    }
    LogFlushWatch(const LogFlushWatch &) = delete;
    LogFlushWatch &operator=(const LogFlushWatch &) = delete;

    // Every write lock let go of so far.
    std::vector<WriteLock> locks() const
    {
        const std::lock_guard guard(s_lock);
        return s_locks;
    }

private:
    struct File
    {
        sqlite3_file base;
        sqlite3_file *real;
        bool log;
    };

    // The write lock a thread holds now, if any.
    struct Held
    {
        bool held = false;
        WriteLock lock;
    };
    static Held &held()
    {
        thread_local Held now;
        return now;
    }

    static sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<File *>(file)->real; }
    static bool isLog(sqlite3_file *file) { return reinterpret_cast<File *>(file)->log; }

    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *out_flags)
    {
        auto *own = reinterpret_cast<File *>(file);
        own->real = reinterpret_cast<sqlite3_file *>(own + 1);
        own->log = name && std::string_view(name).ends_with("-wal");
        std::memset(own->real, 0, size_t(s_real->szOsFile));
        const int rc = s_real->xOpen(s_real, name, own->real, flags, out_flags);
        file->pMethods = own->real->pMethods ? &s_methods : nullptr;
        return rc;
    }

    // The write lock is the first of the shared-memory locks.
    static int shmLock(sqlite3_file *f, int offset, int n, int flags)
    {
        const int rc = real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        if (rc != SQLITE_OK || offset != 0)
            return rc;
        Held &now = held();
        if ((flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE)) {
            now = Held{true, WriteLock{std::this_thread::get_id(), 0, false}};
        } else if ((flags & SQLITE_SHM_UNLOCK) && now.held) {
            now.held = false;
            const std::lock_guard guard(s_lock);
            s_locks.push_back(now.lock);
        }
        return rc;
    }

    static inline sqlite3_vfs *s_real = nullptr;
    static inline std::mutex s_lock;
    static inline std::vector<WriteLock> s_locks;
    static inline const sqlite3_io_methods s_methods = {
        3,
        [](sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); },
        [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            // A frame is its 24-byte header and then its page.
            if (isLog(f) && n == 24 && held().held)
                ++held().lock.frames;
            return real(f)->pMethods->xWrite(real(f), b, n, o);
        },
        [](sqlite3_file *f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); },
        [](sqlite3_file *f, int flags) {
            if (isLog(f) && held().held)
                held().lock.flushed = true;
            return real(f)->pMethods->xSync(real(f), flags);
        },
        [](sqlite3_file *f, sqlite3_int64 *s) { return real(f)->pMethods->xFileSize(real(f), s); },
        [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); },
        [](sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
        [](sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); },
        [](sqlite3_file *f, int op, void *a) { return real(f)->pMethods->xFileControl(real(f), op, a); },
        [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file *f, int p, int s, int e, void volatile **m) {
            return real(f)->pMethods->xShmMap(real(f), p, s, e, m);
        },
        shmLock,
        [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file *f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); },
        [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return real(f)->pMethods->xFetch(real(f), o, n, p); },
        [](sqlite3_file *f, sqlite3_int64 o, void *p) { return real(f)->pMethods->xUnfetch(real(f), o, p); },
    };

    sqlite3_vfs m_vfs{};
};

} // namespace kestrune::test
