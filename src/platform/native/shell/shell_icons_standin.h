#pragma once

// In-process stand-in for the shell's icon sources. Icon resources are
// registered per (file, index), stock icons per id, item images per parsing
// name; each answer is a fresh handle in the GDI stand-in, so tests see
// whether the caller released it. Every request is recorded.

#include "platform/native/shell/gdi_standin.h"
#include "platform/native/shell/shell_icons.h"

#include <QHash>
#include <QImage>
#include <QStringList>

#include <mutex>

namespace kestrune::platform::native {

class StandInShellIconApi final : public ShellIconApi
{
public:
    explicit StandInShellIconApi(std::shared_ptr<StandInGdiApi> gdi);

    // A null image still gives a handle, whose conversion then fails.
    void set_resource_icon(const QString &file, int index, const QImage &image);
    void set_stock_icon(unsigned id, const QImage &image);
    void set_stock_icon_result(HResult hr);
    void set_item_image(const QString &parsing_name, const StandInBitmap &bitmap);
    void set_item_image_result(HResult hr);

    // "extract <file>#<index>", "stock <id>/<flags>", "image <name>@<size>/<flags>".
    QStringList requests() const;

    Handle extract_icon_ex(const QString &file, int index) override;
    HResult get_stock_icon_info(unsigned id, unsigned flags, Handle *icon) override;
    HResult get_item_image(const QString &parsing_name, int size, unsigned flags, Handle *bitmap) override;

private:
    std::shared_ptr<StandInGdiApi> m_gdi;
    mutable std::mutex m_mutex;
    QHash<QString, QImage> m_resources;
    QHash<unsigned, QImage> m_stock;
    HResult m_stockResult = kS_OK;
    QHash<QString, StandInBitmap> m_images;
    HResult m_imageResult = kS_OK;
    QStringList m_requests;
};

} // namespace kestrune::platform::native
