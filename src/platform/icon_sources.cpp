/*
 * Keeps two replaceable icon sources for the whole process behind one mutex: a factory for file
 * icon providers and a function that draws glyphs. Setters swap them and getters copy them under
 * the lock, so a change affects later requests only. Without a factory, or when it returns null,
 * file icons come from Qt's provider, guarded against running before a GUI application exists.
 */
#include "platform/icon_sources.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <mutex>

namespace kestrune::platform {

namespace {

// Qt's provider reads the icon theme through the GUI application; before
// one exists (tests, command-line runs) it must not be asked.
class GuiBoundFileIconProvider final : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override
    {
        return gui_running() ? QAbstractFileIconProvider::icon(type) : QIcon();
    }

    QIcon icon(const QFileInfo &info) const override
    {
        return gui_running() ? QAbstractFileIconProvider::icon(info) : QIcon();
    }

private:
    // Asked on each call, so a provider made early begins to answer once the application exists.
    // The cast gives null both for no instance and for a plain QCoreApplication.
    static bool gui_running() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }
};

struct Sources
{
    std::mutex mutex;
    FileIconProviderFactory file_icons;
    GlyphIconProvider glyphs;
};

Sources &sources()
{
    static Sources instance;
    return instance;
}

} // namespace

void set_file_icon_provider_factory(FileIconProviderFactory factory)
{
    const std::lock_guard lock(sources().mutex);
    sources().file_icons = std::move(factory);
}

std::unique_ptr<QAbstractFileIconProvider> make_file_icon_provider()
{
    // The copy lets the factory run unlocked; one that called back into these functions would
    // otherwise lock the non-recursive mutex twice.
    FileIconProviderFactory factory;
    {
        const std::lock_guard lock(sources().mutex);
        factory = sources().file_icons;
    }
    if (factory) {
        if (std::unique_ptr<QAbstractFileIconProvider> provider = factory())
            return provider;
    }
    return std::make_unique<GuiBoundFileIconProvider>();
}

void set_glyph_icon_provider(GlyphIconProvider provider)
{
    const std::lock_guard lock(sources().mutex);
    sources().glyphs = std::move(provider);
}

GlyphIconProvider glyph_icon_provider()
{
    const std::lock_guard lock(sources().mutex);
    return sources().glyphs;
}

} // namespace kestrune::platform
