// A font a pixel test names, read from its file so that it is the same face
// whatever fonts the system offers or its font configuration shows.
// scripts/install-deps.sh installs it (fonts-dejavu-core).

#pragma once

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace kestrune::test {

// The family of the named face, loaded once; empty if its file is missing.
inline QString named_font_family()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

// While alive, text the program asks in `family` (or, with no family, in the
// application's font) is drawn in the named face.
class ScopedNamedFont
{
public:
    explicit ScopedNamedFont(const QString &family = QString()) : m_family(family), m_app_font(QApplication::font())
    {
        if (m_family.isEmpty()) {
            QFont font = m_app_font;
            font.setFamilies({named_font_family()});
            QApplication::setFont(font);
        } else {
            QFont::insertSubstitution(m_family, named_font_family());
        }
    }
    ~ScopedNamedFont()
    {
        if (m_family.isEmpty())
            QApplication::setFont(m_app_font);
        else
            QFont::removeSubstitutions(m_family);
    }
    ScopedNamedFont(const ScopedNamedFont &) = delete;
    ScopedNamedFont &operator=(const ScopedNamedFont &) = delete;

private:
    QString m_family;
    QFont m_app_font;
};

} // namespace kestrune::test
