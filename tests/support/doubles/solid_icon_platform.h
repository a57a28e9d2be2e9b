#pragma once

// A platform object for desktop-icon tests whose system icons are solid
// squares of known colours, so a test can tell by one pixel where an image
// came from, and which records every icon question in order
// ("desktop", "file:<path>", "stock:folder", "stock:file").

#include "platform/windows.h"

#include <QAbstractFileIconProvider>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

#include <memory>
#include <optional>

namespace kestrune::test {

inline const QColor kDesktopColour(0x22, 0x88, 0xEE);
inline const QColor kFileIconColour(0xEE, 0x44, 0x22);
inline const QColor kStockFolderColour(0x33, 0xAA, 0x55);
inline const QColor kStockFileColour(0x99, 0x99, 0x99);

inline QIcon solid_icon(const QColor &colour, QSize size = QSize(44, 44), qreal ratio = 1.0)
{
    QPixmap pixmap(size);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The generic icons of a provider; solid squares unless a test draws others.
struct StockIcons
{
    QIcon folder = solid_icon(kStockFolderColour);
    QIcon file = solid_icon(kStockFileColour);
};

class SolidIconProvider final : public QAbstractFileIconProvider
{
public:
    explicit SolidIconProvider(QStringList *log, const StockIcons *stock = nullptr)
        : m_log(log)
        , m_stock(stock ? stock : &defaults())
    {
    }
    QIcon icon(IconType type) const override
    {
        if (type == Folder) {
            m_log->append(QStringLiteral("stock:folder"));
            return m_stock->folder;
        }
        m_log->append(type == File ? QStringLiteral("stock:file") : QStringLiteral("stock:other"));
        return m_stock->file;
    }
    QIcon icon(const QFileInfo &) const override { return m_stock->file; }

private:
    static const StockIcons &defaults()
    {
        static const StockIcons icons;
        return icons;
    }
    QStringList *m_log;
    const StockIcons *m_stock;
};

class SolidIconPlatform final : public platform::WindowsIntegration
{
public:
    SolidIconPlatform() { m_icon_provider = std::make_unique<SolidIconProvider>(&calls, &stock); }

    // Every icon question, in order.
    QStringList calls;
    StockIcons stock;
    // The desktop icon; a null one stands for a system without it.
    QIcon desktop_icon = solid_icon(kDesktopColour);
    // Icons by path; any other path gets `file_icon`.
    QHash<QString, QIcon> icons_by_path;
    QIcon file_icon = solid_icon(kFileIconColour);

    QIcon get_desktop_icon() override
    {
        calls << QStringLiteral("desktop");
        return desktop_icon;
    }
    QIcon get_icon_for_file(const QString &path) override
    {
        calls << QStringLiteral("file:") + path;
        return icons_by_path.value(path, file_icon);
    }
    // Type keys by path: paths of one key show one icon. Any other path
    // has an icon of its own.
    QHash<QString, QString> type_keys;
    std::optional<QString> icon_type_key(const QString &path) const override
    {
        const auto found = type_keys.constFind(path);
        return found == type_keys.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
};

} // namespace kestrune::test
