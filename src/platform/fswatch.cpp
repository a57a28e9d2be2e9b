#include "platform/fswatch.h"

namespace kestrune::platform::fswatch {

FsEventHandler::~FsEventHandler() = default;
void FsEventHandler::on_created(const FsEvent &) {}
void FsEventHandler::on_deleted(const FsEvent &) {}
void FsEventHandler::on_moved(const FsEvent &) {}
void FsEventHandler::on_overflow() {}

FsObserver::~FsObserver() = default;

namespace {

// The path without its last component, as the system's dirname gives it:
// "/a/b" -> "/a", "/a" -> "/", "name" -> "".
QString parent_part(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    qsizetype end = slash;
    // "//a" keeps its leading slashes as the root.
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    return end == 0 ? path.left(slash + 1) : path.left(end);
}

} // namespace

bool is_recursive_event(const QString &root, const FsEvent &event)
{
    const auto inside = [&root](const QString &candidate) {
        return !candidate.isEmpty() && (candidate == root || parent_part(candidate) == root);
    };
    if (inside(event.src_path))
        return false;
    if (event.kind == FsEvent::Kind::Moved && inside(event.dest_path))
        return false;
    return true;
}

} // namespace kestrune::platform::fswatch
