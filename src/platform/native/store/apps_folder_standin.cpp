#include "platform/native/store/apps_folder_standin.h"

namespace kestrune::platform::native {

namespace {

class StandInItem final : public ShellItem
{
public:
    StandInItem(std::shared_ptr<StandInAppsFolderApi> api, StandInAppsFolderItem data)
        : m_api(std::move(api))
        , m_data(std::move(data))
    {
        m_api->object_made();
    }
    ~StandInItem() override { m_api->object_released(QStringLiteral("Release(IShellItem)")); }

    HResult get_display_name(std::uint32_t sigdn, std::optional<QString> *name) override
    {
        if (m_data.broken)
            throw NativeError("item cannot be read");
        const std::optional<QString> &value =
            sigdn == kSIGDN_PARENTRELATIVEPARSING ? m_data.parsing_name : m_data.display_name;
        if (!value)
            return kE_FAIL;
        *name = *value;
        return kS_OK;
    }

    HResult bind_to_handler(const QByteArray &, const QByteArray &,
                            std::unique_ptr<ShellItemEnumerator> *enumerator) override;

private:
    std::shared_ptr<StandInAppsFolderApi> m_api;
    StandInAppsFolderItem m_data;
};

class StandInEnumerator final : public ShellItemEnumerator
{
public:
    explicit StandInEnumerator(std::shared_ptr<StandInAppsFolderApi> api)
        : m_api(std::move(api))
        , m_script(m_api->script())
    {
        m_api->object_made();
    }
    ~StandInEnumerator() override { m_api->object_released(QStringLiteral("Release(IEnumShellItems)")); }

    HResult next(std::unique_ptr<ShellItem> *item, std::uint32_t *fetched) override
    {
        m_api->call_log()->append(QStringLiteral("Next"));
        *fetched = 0;
        if (m_script.throws_at && *m_script.throws_at == m_index)
            throw NativeError("IEnumShellItems::Next raised");
        if (m_index >= m_script.items.size())
            return m_script.end_empty ? kS_OK : m_script.end_code;
        const StandInAppsFolderItem &data = m_script.items.at(m_index++);
        *fetched = 1;
        if (!data.null_item)
            *item = std::make_unique<StandInItem>(m_api, data);
        return kS_OK;
    }

private:
    std::shared_ptr<StandInAppsFolderApi> m_api;
    StandInAppsFolderApi::Script m_script;
    int m_index = 0;
};

HResult StandInItem::bind_to_handler(const QByteArray &, const QByteArray &,
                                     std::unique_ptr<ShellItemEnumerator> *enumerator)
{
    m_api->call_log()->append(QStringLiteral("BindToHandler(BHID_EnumItems)"));
    const StandInAppsFolderApi::Script script = m_api->script();
    if (script.bind_result)
        return *script.bind_result;
    *enumerator = std::make_unique<StandInEnumerator>(m_api);
    return kS_OK;
}

} // namespace

void StandInAppsFolderApi::set_items(const QList<StandInAppsFolderItem> &items)
{
    const std::lock_guard lock(m_mutex);
    m_script.items = items;
}

void StandInAppsFolderApi::set_end_code(HResult hr)
{
    const std::lock_guard lock(m_mutex);
    m_script.end_code = hr;
}

void StandInAppsFolderApi::set_end_with_empty_delivery(bool empty)
{
    const std::lock_guard lock(m_mutex);
    m_script.end_empty = empty;
}

void StandInAppsFolderApi::set_next_throws_at(std::optional<int> index)
{
    const std::lock_guard lock(m_mutex);
    m_script.throws_at = index;
}

void StandInAppsFolderApi::set_create_result(std::optional<HResult> hr)
{
    const std::lock_guard lock(m_mutex);
    m_createResult = hr;
}

void StandInAppsFolderApi::set_bind_result(std::optional<HResult> hr)
{
    const std::lock_guard lock(m_mutex);
    m_script.bind_result = hr;
}

void StandInAppsFolderApi::set_call_log(std::shared_ptr<CallLog> log)
{
    const std::lock_guard lock(m_mutex);
    m_log = std::move(log);
}

std::shared_ptr<CallLog> StandInAppsFolderApi::call_log() const
{
    const std::lock_guard lock(m_mutex);
    return m_log;
}

int StandInAppsFolderApi::walks() const
{
    const std::lock_guard lock(m_mutex);
    return m_walks;
}

int StandInAppsFolderApi::live_objects() const
{
    const std::lock_guard lock(m_mutex);
    return m_live;
}

StandInAppsFolderApi::Script StandInAppsFolderApi::script() const
{
    const std::lock_guard lock(m_mutex);
    return m_script;
}

void StandInAppsFolderApi::object_made()
{
    const std::lock_guard lock(m_mutex);
    ++m_live;
}

void StandInAppsFolderApi::object_released(const QString &what)
{
    std::shared_ptr<CallLog> log;
    {
        const std::lock_guard lock(m_mutex);
        --m_live;
        log = m_log;
    }
    log->append(what);
}

HResult StandInAppsFolderApi::create_item_from_parsing_name(const QString &name, const QByteArray &,
                                                            std::unique_ptr<ShellItem> *item)
{
    std::optional<HResult> failure;
    {
        const std::lock_guard lock(m_mutex);
        ++m_walks;
        failure = m_createResult;
    }
    call_log()->append(QStringLiteral("SHCreateItemFromParsingName(%1)").arg(name));
    if (failure)
        return *failure;
    // The folder itself: only its enumerator is ever asked for.
    *item = std::make_unique<StandInItem>(shared_from_this(), StandInAppsFolderItem{});
    return kS_OK;
}

} // namespace kestrune::platform::native
