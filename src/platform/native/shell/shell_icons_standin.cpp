#include "platform/native/shell/shell_icons_standin.h"

namespace kestrune::platform::native {

namespace {

// Lower-casing the file makes lookups ignore case, as Windows paths do: "Shell32.DLL" with index
// -16 gives "shell32.dll#-16".
QString resource_key(const QString &file, int index)
{
    return file.toLower() + QLatin1Char('#') + QString::number(index);
}

} // namespace

StandInShellIconApi::StandInShellIconApi(std::shared_ptr<StandInGdiApi> gdi)
    : m_gdi(std::move(gdi))
{
}

void StandInShellIconApi::set_resource_icon(const QString &file, int index, const QImage &image)
{
    const std::lock_guard lock(m_mutex);
    m_resources.insert(resource_key(file, index), image);
}

void StandInShellIconApi::set_stock_icon(unsigned id, const QImage &image)
{
    const std::lock_guard lock(m_mutex);
    m_stock.insert(id, image);
}

// A failing value hides the registered icons. A success value is handed back as it is once an icon
// is found, so a success code other than kS_OK reaches the caller too.
void StandInShellIconApi::set_stock_icon_result(HResult hr)
{
    const std::lock_guard lock(m_mutex);
    m_stockResult = hr;
}

void StandInShellIconApi::set_item_image(const QString &parsing_name, const StandInBitmap &bitmap)
{
    const std::lock_guard lock(m_mutex);
    m_images.insert(parsing_name.toLower(), bitmap);
}

// Only a failing value has an effect; a found image is always reported as kS_OK.
void StandInShellIconApi::set_item_image_result(HResult hr)
{
    const std::lock_guard lock(m_mutex);
    m_imageResult = hr;
}

QStringList StandInShellIconApi::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

Handle StandInShellIconApi::extract_icon_ex(const QString &file, int index)
{
    const std::lock_guard lock(m_mutex);
    m_requests.append(QStringLiteral("extract %1#%2").arg(file).arg(index));
    const auto it = m_resources.constFind(resource_key(file, index));
    return it == m_resources.constEnd() ? 0 : m_gdi->add_icon(*it);
}

HResult StandInShellIconApi::get_stock_icon_info(unsigned id, unsigned flags, Handle *icon)
{
    const std::lock_guard lock(m_mutex);
    m_requests.append(QStringLiteral("stock %1/%2").arg(id).arg(flags));
    *icon = 0;
    if (hresult_failed(m_stockResult))
        return m_stockResult;
    const auto it = m_stock.constFind(id);
    if (it == m_stock.constEnd())
        return kE_FAIL;
    *icon = m_gdi->add_icon(*it);
    return m_stockResult;
}

HResult StandInShellIconApi::get_item_image(const QString &parsing_name, int size, unsigned flags, Handle *bitmap)
{
    const std::lock_guard lock(m_mutex);
    m_requests.append(QStringLiteral("image %1@%2/%3").arg(parsing_name).arg(size).arg(flags));
    *bitmap = 0;
    if (hresult_failed(m_imageResult))
        return m_imageResult;
    const auto it = m_images.constFind(parsing_name.toLower());
    // An unregistered name is reported as a missing file, unlike an unregistered stock id, which
    // gives the general kE_FAIL.
    if (it == m_images.constEnd())
        return kE_FILE_NOT_FOUND;
    *bitmap = m_gdi->add_bitmap(*it);
    return kS_OK;
}

} // namespace kestrune::platform::native
