#pragma once

// Whether the program runs as an installed Windows package (MSIX), and that
// package's start-up task. Only a Windows package has either.

#include <QString>

#include <memory>
#include <optional>

namespace kestrune::platform::native {

class PackageIdentityApi
{
public:
    virtual ~PackageIdentityApi() = default;
    virtual bool is_packaged() = 0;
    // The start-up task's state; nothing when it cannot be asked.
    virtual std::optional<bool> is_startup_task_enabled() = 0;
    // Turns the package's start-up task on or off; false with `error` set
    // when that cannot be done.
    virtual bool set_startup_task_enabled(bool enabled, QString *error) = 0;
    // The package family name; empty when not packaged.
    virtual QString package_family_name() { return QString(); }
};

// The implementation in use; on this desktop the program is never a
// package. nullptr restores the default.
std::shared_ptr<PackageIdentityApi> package_identity_api();
void set_package_identity_api(std::shared_ptr<PackageIdentityApi> api);

// Stand-in for tests: a package (or not) whose start-up task state is kept
// in memory.
class StandInPackageIdentity final : public PackageIdentityApi
{
public:
    explicit StandInPackageIdentity(bool packaged) : m_packaged(packaged) {}
    bool is_packaged() override { return m_packaged; }
    QString package_family_name() override { return m_packaged ? QStringLiteral("Kestrune_standin") : QString(); }
    std::optional<bool> is_startup_task_enabled() override { return m_packaged ? std::optional(m_enabled) : std::nullopt; }
    bool set_startup_task_enabled(bool enabled, QString *error) override;
    int startup_task_changes() const { return m_changes; }
    bool startup_task_enabled() const { return m_enabled; }

private:
    bool m_packaged;
    bool m_enabled = true;
    int m_changes = 0;
};

} // namespace kestrune::platform::native
