#include "core/text/linux_wording.h"

#include "core/text/wording_rewriter.h"

#include <span>

namespace kestrune::core {

const std::array<LinuxTerm, 43> LINUX_TERMS = {{
    // Phrases whose plain word-for-word rewrite would read wrongly
    // ("Neutral Linux 11 dark grey", "Linux + D Shortcut Behavior").
    LinuxTerm{u"Neutral Windows 11 dark grey", u"Neutral dark grey"},
    // Title-cased where the text is ("Search & Add Files or Folders from
    // Your PC:", "Installed Programs on This PC").
    LinuxTerm{u"from Your PC", u"from Your Computer"},
    LinuxTerm{u"on This PC", u"on This Computer"},
    LinuxTerm{u"Add from PC", u"Add from Computer"},
    LinuxTerm{u"your PC", u"your computer"},
    LinuxTerm{u"Your PC", u"Your computer"},
    // "PC" alone is left as written (it may be part of a name); these are
    // the places where it means this machine.
    LinuxTerm{u"from PC", u"from computer"},
    LinuxTerm{u"Search PC", u"Search computer"},
    // Programs this desktop has, in the programs picker's example.
    LinuxTerm{u"(e.g. Chrome, Code, Notepad, Word)", u"(e.g. Firefox, Files, Terminal, Text Editor)"},
    // The window glyph stands for the Windows desktop here.
    LinuxTerm{u"\U0001FA9F Collapse back to Folder", u"\U0001F4C1 Collapse back to Folder"},
    LinuxTerm{u"\U0001FA9F Switch to Native Desktop", u"\u21A9\uFE0F Switch to Native Desktop"},
    LinuxTerm{u"\U0001FA9F", u"\U0001F5A5\uFE0F"},
    // Paths are written with slashes here.
    LinuxTerm{u"assets\\legal", u"assets/legal"},
    // Texts written for the Mac: the desktop here has system icons of its
    // own, and the Command and Option glyphs name Ctrl and Alt.
    LinuxTerm{u"macOS system icons", u"system icons"},
    LinuxTerm{u"macOS System Icons", u"System Icons"},
    LinuxTerm{u"Reveal in Windows Explorer", u"Reveal in File Manager"},
    LinuxTerm{u"Visa i Utforskaren", u"Visa i filhanteraren"},
    LinuxTerm{u"Windows Explorer", u"File Manager"},
    LinuxTerm{u"Explorer", u"File Manager"},
    // Texts already written in Mac wording ("Reveal in Finder").
    LinuxTerm{u"Finder", u"File Manager"},
    LinuxTerm{u"Utforskaren", u"filhanteraren"},
    LinuxTerm{u"Start with Windows", u"Start at Login"},
    LinuxTerm{u"when Windows starts", u"when you log in"},
    LinuxTerm{u"vid Windows-start", u"vid inloggning"},
    LinuxTerm{u"Windows + D-beteende", u"Visa skrivbord-beteende"},
    LinuxTerm{u"Windows + D Shortcut Behavior", u"Show Desktop Behavior"},
    LinuxTerm{u"Native Windows Desktop", u"Native Desktop"},
    LinuxTerm{u"Windows Native Menu", u"File Manager Menu"},
    LinuxTerm{u"Windows-systemikoner", u"Systemikoner"},
    LinuxTerm{u"Windows System Icons", u"System Icons"},
    LinuxTerm{u"Windows-skrivbordet", u"det inbyggda skrivbordet"},
    // Also the first half of compounds ("Windows-skrivbordsikoner").
    LinuxTerm{u"Windows-skrivbord", u"Linux-skrivbord"},
    LinuxTerm{u"Windows-meny", u"filhanterarmeny"},
    LinuxTerm{u"Windows key", u"Super key"},
    LinuxTerm{u"Recycle Bin", u"Trash"},
    LinuxTerm{u"This PC", u"Computer"},
    LinuxTerm{u"Win+D", u"Show Desktop"},
    LinuxTerm{u"Win+", u"Super+"},
    LinuxTerm{u"عند بدء ويندوز", u"عند تسجيل الدخول"},
    LinuxTerm{u"ويندوز", u"لينكس"},
    LinuxTerm{u"Windows", u"Linux"},
    LinuxTerm{u"\u2318", u"Ctrl+"},
    LinuxTerm{u"\u2325", u"Alt+"},
}};

QString linuxify(const QString &text)
{
    static const WordingRewriter rewriter{std::span<const WordingPair>(LINUX_TERMS)};
    return rewriter.rewrite(text);
}

std::optional<QString> linuxify(const std::optional<QString> &text)
{
    if (!text)
        return text;
    return linuxify(*text);
}

} // namespace kestrune::core
