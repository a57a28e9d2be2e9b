#include "platform/native/win32/registry_standin.h"

#include <QFile>
#include <QSaveFile>

namespace kestrune::platform::native {

namespace {

QString normalised_key(const QString &key)
{
    QStringList parts;
    for (const QString &part : key.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts.append(part);
    return parts.join(QLatin1Char('\\'));
}

RegistryError not_found(const QString &what)
{
    return {REG_ERROR_FILE_NOT_FOUND, QStringLiteral("[WinError 2] The system cannot find the file specified: ") + what};
}

RegistryError access_denied(const QString &what)
{
    return {REG_ERROR_ACCESS_DENIED, QStringLiteral("[WinError 5] Access is denied: ") + what};
}

std::string lower_name(const QString &name)
{
    return name.toLower().toStdString();
}

} // namespace

FileRegistryStandIn::FileRegistryStandIn(QString file_path)
    : m_path(std::move(file_path))
    , m_keys(nlohmann::json::object())
{
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        m_keys = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!m_keys.is_object())
            m_keys = nlohmann::json::object();
    }
}

std::string FileRegistryStandIn::id_of(RegistryHive hive, const QString &key)
{
    const QString prefix = hive == RegistryHive::current_user ? QStringLiteral("HKCU") : QStringLiteral("HKLM");
    const QString path = normalised_key(key);
    return (path.isEmpty() ? prefix : prefix + QLatin1Char('\\') + path.toLower()).toStdString();
}

bool FileRegistryStandIn::is_read_only(const std::string &id) const
{
    const QString text = QString::fromStdString(id);
    for (const QString &locked : m_readOnly) {
        if (text == locked || text.startsWith(locked + QLatin1Char('\\')))
            return true;
    }
    return false;
}

void FileRegistryStandIn::save() const
{
    if (m_path.isEmpty())
        return;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const std::string text = m_keys.dump(2);
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.commit();
}

bool FileRegistryStandIn::key_exists(RegistryHive hive, const QString &key)
{
    const std::lock_guard lock(m_mutex);
    return m_keys.contains(id_of(hive, key));
}

void FileRegistryStandIn::set_read_only(RegistryHive hive, const QString &key, bool read_only)
{
    const std::lock_guard lock(m_mutex);
    const QString id = QString::fromStdString(id_of(hive, key));
    if (read_only)
        m_readOnly.insert(id);
    else
        m_readOnly.remove(id);
}

RegistryStatus FileRegistryStandIn::create_key(const std::string &id, RegistryHive hive, const QString &key)
{
    if (m_keys.contains(id))
        return std::nullopt;
    if (is_read_only(id))
        return access_denied(key);
    // Parents first, as the system creates every missing level.
    const QStringList parts = normalised_key(key).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path = path.isEmpty() ? part : path + QLatin1Char('\\') + part;
        const std::string level = id_of(hive, path);
        if (!m_keys.contains(level))
            m_keys[level] = {{"name", part.toStdString()}, {"values", nlohmann::json::object()}};
    }
    return std::nullopt;
}

RegistryStatus FileRegistryStandIn::write_value(RegistryHive hive, const QString &key, const QString &name,
                                                const nlohmann::json &value)
{
    const std::lock_guard lock(m_mutex);
    const std::string id = id_of(hive, key);
    if (is_read_only(id))
        return access_denied(key);
    if (RegistryStatus status = create_key(id, hive, key))
        return status;
    m_keys[id]["values"][lower_name(name)] = value;
    save();
    return std::nullopt;
}

RegistryStatus FileRegistryStandIn::read_value(RegistryHive hive, const QString &key, const QString &name,
                                               nlohmann::json *value)
{
    const std::lock_guard lock(m_mutex);
    const std::string id = id_of(hive, key);
    if (!m_keys.contains(id))
        return not_found(key);
    const nlohmann::json &values = m_keys[id]["values"];
    const auto it = values.find(lower_name(name));
    if (it == values.end())
        return not_found(key + QLatin1Char('\\') + name);
    *value = *it;
    return std::nullopt;
}

RegistryStatus FileRegistryStandIn::read_string(RegistryHive hive, const QString &key, const QString &name, QString *value)
{
    nlohmann::json found;
    if (RegistryStatus status = read_value(hive, key, name, &found))
        return status;
    if (found.value("type", "") != "sz")
        return RegistryError{13, QStringLiteral("[WinError 13] The data is invalid")};
    *value = QString::fromStdString(found.value("data", ""));
    return std::nullopt;
}

RegistryStatus FileRegistryStandIn::read_binary(RegistryHive hive, const QString &key, const QString &name, QByteArray *value)
{
    nlohmann::json found;
    if (RegistryStatus status = read_value(hive, key, name, &found))
        return status;
    if (found.value("type", "") != "binary")
        return RegistryError{13, QStringLiteral("[WinError 13] The data is invalid")};
    *value = QByteArray::fromHex(QByteArray::fromStdString(found.value("data", "")));
    return std::nullopt;
}

RegistryStatus FileRegistryStandIn::read_dword(RegistryHive hive, const QString &key, const QString &name, quint32 *value)
{
    nlohmann::json found;
    if (RegistryStatus status = read_value(hive, key, name, &found))
        return status;
    const nlohmann::json &data = found.value("data", nlohmann::json());
    if (found.value("type", "") != "dword" || !data.is_number_unsigned() || data.get<std::uint64_t>() > 0xFFFFFFFFu)
        return RegistryError{13, QStringLiteral("[WinError 13] The data is invalid")};
    *value = data.get<quint32>();
    return std::nullopt;
}

RegistryStatus FileRegistryStandIn::write_dword(RegistryHive hive, const QString &key, const QString &name, quint32 value)
{
    return write_value(hive, key, name, {{"type", "dword"}, {"data", value}});
}

RegistryStatus FileRegistryStandIn::write_string(RegistryHive hive, const QString &key, const QString &name,
                                                 const QString &value)
{
    return write_value(hive, key, name, {{"type", "sz"}, {"data", value.toStdString()}});
}

RegistryStatus FileRegistryStandIn::write_binary(RegistryHive hive, const QString &key, const QString &name,
                                                 const QByteArray &value)
{
    return write_value(hive, key, name, {{"type", "binary"}, {"data", value.toHex().toStdString()}});
}

RegistryStatus FileRegistryStandIn::delete_value(RegistryHive hive, const QString &key, const QString &name)
{
    const std::lock_guard lock(m_mutex);
    const std::string id = id_of(hive, key);
    if (!m_keys.contains(id))
        return not_found(key);
    if (is_read_only(id))
        return access_denied(key);
    if (m_keys[id]["values"].erase(lower_name(name)) == 0)
        return not_found(key + QLatin1Char('\\') + name);
    save();
    return std::nullopt;
}

RegistryStatus FileRegistryStandIn::subkey_at(RegistryHive hive, const QString &key, int index, QString *name)
{
    const std::lock_guard lock(m_mutex);
    const std::string id = id_of(hive, key);
    if (!m_keys.contains(id))
        return not_found(key);
    const std::string prefix = id + "\\";
    int seen = 0;
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        const std::string &candidate = it.key();
        if (candidate.rfind(prefix, 0) != 0 || candidate.find('\\', prefix.size()) != std::string::npos)
            continue;
        if (seen++ == index) {
            *name = QString::fromStdString(it.value().value("name", ""));
            return std::nullopt;
        }
    }
    return RegistryError{REG_ERROR_NO_MORE_ITEMS, QStringLiteral("[WinError 259] No more data is available")};
}

RegistryStatus FileRegistryStandIn::delete_key(RegistryHive hive, const QString &key)
{
    const std::lock_guard lock(m_mutex);
    const std::string id = id_of(hive, key);
    if (!m_keys.contains(id))
        return not_found(key);
    if (is_read_only(id))
        return access_denied(key);
    const std::string prefix = id + "\\";
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        if (it.key().rfind(prefix, 0) == 0)
            return access_denied(key);
    }
    m_keys.erase(id);
    save();
    return std::nullopt;
}

} // namespace kestrune::platform::native
