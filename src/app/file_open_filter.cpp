#include "app/file_open_filter.h"

#include <QFileOpenEvent>
#include <QUrl>

namespace kestrune::app {

MacFileOpenFilter::MacFileOpenFilter()
    : QObject(nullptr)
{
}

QString file_open_path(const QEvent &event)
{
    const auto &open = static_cast<const QFileOpenEvent &>(event);
    const QString file = open.file();
    return file.isEmpty() ? open.url().toLocalFile() : file;
}

bool MacFileOpenFilter::eventFilter(QObject *, QEvent *event)
{
    // Every event of every object passes here: leave after one comparison.
    if (event->type() != QEvent::FileOpen)
        return false;

    const QString path = file_open_path(*event);
    if (path.isEmpty() || !path.toLower().endsWith(QLatin1String(".kestrune")))
        return false;

    // Passed on exactly as the system spelled it; whether it exists is the
    // import's question.
    if (handler)
        handler(path);
    else
        pending.append(path);
    return true;
}

} // namespace kestrune::app
