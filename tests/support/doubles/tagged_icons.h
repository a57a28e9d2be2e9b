#pragma once

// A file icon provider for tests whose icons carry only a name ("stock:file",
// "file:<path>"), so tests can tell icon sources apart without a GUI
// application, and which records every question it was asked.

#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QStringList>

#include <utility>

namespace kestrune::test {

// An icon that only carries a name, so tests can tell sources apart
// without a GUI application.
class TagEngine final : public QIconEngine
{
public:
    explicit TagEngine(QString tag)
        : m_tag(std::move(tag))
    {
    }
    void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}
    QIconEngine *clone() const override { return new TagEngine(m_tag); }
    QString iconName() override { return m_tag; }
    bool isNull() override { return false; }

private:
    QString m_tag;
};

inline QIcon tagged(const QString &tag)
{
    return QIcon(new TagEngine(tag));
}

inline QString type_tag(QAbstractFileIconProvider::IconType type)
{
    switch (type) {
    case QAbstractFileIconProvider::Computer: return QStringLiteral("stock:computer");
    case QAbstractFileIconProvider::Folder: return QStringLiteral("stock:folder");
    case QAbstractFileIconProvider::Network: return QStringLiteral("stock:network");
    case QAbstractFileIconProvider::Trashcan: return QStringLiteral("stock:trashcan");
    case QAbstractFileIconProvider::File: return QStringLiteral("stock:file");
    default: return QStringLiteral("stock:other");
    }
}

// Every question the provider was asked, shared by all providers made.
inline QStringList &provider_requests()
{
    static QStringList requests;
    return requests;
}

// Paths whose own icon is null.
inline QStringList &null_icon_paths()
{
    static QStringList paths;
    return paths;
}

class TaggedProvider final : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override
    {
        provider_requests().append(type_tag(type));
        return tagged(type_tag(type));
    }
    QIcon icon(const QFileInfo &info) const override
    {
        provider_requests().append(QStringLiteral("file:") + info.filePath());
        if (null_icon_paths().contains(info.filePath()))
            return {};
        return tagged(QStringLiteral("file:") + info.filePath());
    }
};

inline QString name_of(const QIcon &icon)
{
    if (icon.isNull())
        return QStringLiteral("<null>");
    if (!icon.name().isEmpty())
        return icon.name();
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QStringLiteral("<unnamed>")
                           : QStringLiteral("image:%1").arg(sizes.front().width());
}

} // namespace kestrune::test
