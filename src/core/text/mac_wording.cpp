/*
 * Runs interface texts through the shared rewriter with one table of Mac wordings. The rewriter is
 * built on the first call and reused by later ones; it keeps pointers into the table, which has
 * static storage like the literals it views. The optional overload unwraps its text and defers to
 * the plain one.
 */
#include "core/text/mac_wording.h"

#include "core/text/wording_rewriter.h"

#include <span>

namespace kestrune::core {

// Row order decides the shortcuts: "Ctrl+Shift+F5" becomes "fn+Control+Shift+F5", "Ctrl+Shift+N"
// becomes "Control+Shift+N" and "Ctrl+C" becomes "Cmd+C". Were the bare "Ctrl+" row moved ahead of
// them, all three would come out beginning with "Cmd+".
const std::array<MacTerm, 31> MAC_TERMS = {{
    MacTerm{u"Windows & macOS", u"Mac & PC"},
    MacTerm{u"Neutral Windows 11 dark grey", u"Neutral dark grey"},
    MacTerm{u"your PC", u"your Mac"},
    MacTerm{u"Reveal in Windows Explorer", u"Reveal in Finder"},
    MacTerm{u"Visa i Utforskaren", u"Visa i Finder"},
    MacTerm{u"Windows Explorer", u"Finder"},
    MacTerm{u"Explorer", u"Finder"},
    MacTerm{u"Utforskaren", u"Finder"},
    MacTerm{u"Start with Windows", u"Open at Login"},
    MacTerm{u"when Windows starts", u"when you log in"},
    MacTerm{u"vid Windows-start", u"vid inloggning"},
    MacTerm{u"Windows + D-beteende", u"Visa skrivbord-beteende"},
    MacTerm{u"Windows + D Shortcut Behavior", u"Show Desktop Behavior"},
    MacTerm{u"Native Windows Desktop", u"macOS Desktop"},
    MacTerm{u"Windows Native Menu", u"Finder Menu"},
    MacTerm{u"Windows-systemikoner", u"macOS-systemikoner"},
    MacTerm{u"Windows System Icons", u"macOS System Icons"},
    MacTerm{u"Windows-skrivbordet", u"macOS-skrivbordet"},
    MacTerm{u"Windows-skrivbord", u"macOS-skrivbord"},
    MacTerm{u"Windows-meny", u"Finder-meny"},
    MacTerm{u"Recycle Bin", u"Trash"},
    MacTerm{u"This PC", u"Computer"},
    MacTerm{u"system tray", u"menu bar"},
    MacTerm{u"Win+D", u"Show Desktop"},
    MacTerm{u"عند بدء ويندوز", u"عند تسجيل الدخول"},
    MacTerm{u"ويندوز", u"macOS"},
    MacTerm{u"Windows", u"macOS"},
    MacTerm{u"Ctrl+Shift+F5", u"fn+Control+Shift+F5"},
    MacTerm{u"Ctrl+Alt+", u"Cmd+Option+"},
    MacTerm{u"Ctrl+Shift+", u"Control+Shift+"},
    MacTerm{u"Ctrl+", u"Cmd+"},
}};

QString macify(const QString &text)
{
    static const WordingRewriter rewriter{std::span<const WordingPair>(MAC_TERMS)};
    return rewriter.rewrite(text);
}

// An absent text stays absent instead of turning into an empty one.
std::optional<QString> macify(const std::optional<QString> &text)
{
    if (!text)
        return text;
    return macify(*text);
}

} // namespace kestrune::core
