/*
 * Turns a listed picture's file name and folder label into a short caption, and shows a background
 * name in the status label. A caption comes from the first rule that matches: a known file name,
 * then a keyword of the folder table, then the cleaned stem. The first two look for a substring in
 * lower-cased text, so their keywords must be lower case.
 */
#include "ui/dialogs/wallpaper/wallpaper_caption.h"

#include "base/textnum.h"
#include "platform/windows.h"

#include <QFontMetrics>
#include <QLabel>

namespace kestrune::ui::dialogs {

namespace {

struct FolderCaption
{
    QLatin1StringView keyword;
    QLatin1StringView prefix;
};

constexpr FolderCaption kFolderCaptions[] = {
    {QLatin1StringView("spotlight"), QLatin1StringView("Spotlight")},
    {QLatin1StringView("themea"), QLatin1StringView("Motion")},
    {QLatin1StringView("themeb"), QLatin1StringView("Flow")},
    {QLatin1StringView("themec"), QLatin1StringView("Glow")},
    {QLatin1StringView("themed"), QLatin1StringView("Sunrise")},
    {QLatin1StringView("lockscreen"), QLatin1StringView("Lock")},
};

constexpr QLatin1StringView kOwnPrefix("kestrune_");

// Digits, punctuation and letters of scripts without case are not cased, so the letter after them
// starts a word.
bool is_cased(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Letter_Uppercase || category == QChar::Letter_Lowercase
           || category == QChar::Letter_Titlecase;
}

QString cleaned_stem(const QString &stem)
{
    // For example "kestrune_blue-lake_2k" loses its prefix, becomes "blue lake 2k" and ends as
    // "Blue Lake 2K".
    QString text = stem;
    if (text.startsWith(kOwnPrefix, Qt::CaseInsensitive))
        text = text.mid(kOwnPrefix.size());
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    text = title_case_words(textnum::strip(text));
    // A stem made of separators alone, such as "___", cleans to nothing and is shown unchanged.
    return text.isEmpty() ? stem : text;
}

} // namespace

QString title_case_words(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool previous_cased = false;
    // Going by whole code points keeps a letter stored as a surrogate pair in one piece when its
    // case is mapped.
    for (const char32_t c : text.toUcs4()) {
        const bool cased = is_cased(c);
        const char32_t mapped = !cased ? c : previous_cased ? QChar::toLower(c) : QChar::toTitleCase(c);
        out.append(QString::fromUcs4(&mapped, 1));
        previous_cased = cased;
    }
    return out;
}

QString _clean_wallpaper_label(const QString &raw_label, const QString &filename)
{
    const QString file_lower = filename.toLower();
    if (file_lower.contains(QLatin1StringView("img31")))
        return QStringLiteral("Glow (img31)");
    if (file_lower.contains(QLatin1StringView("img19")))
        return QStringLiteral("Dark Bloom");
    if (file_lower.contains(QLatin1StringView("img0")))
        return QStringLiteral("Light Bloom");
    const QString stem = platform::path_stem(filename);
    const QString label_lower = raw_label.toLower();
    for (const FolderCaption &row : kFolderCaptions) {
        // Both values go into one arg() call, so a "%1" inside the file name is not taken for a
        // place marker.
        if (label_lower.contains(row.keyword))
            return QStringLiteral("%1 (%2)").arg(row.prefix, stem);
    }
    return cleaned_stem(stem);
}

void _set_bg_status(QLabel *label, const QString &name)
{
    // This copy of the font serves only to measure the text; the label's own font is left as it
    // is.
    QFont font = label->font();
    font.setPixelSize(11);
    label->setTextFormat(Qt::PlainText);
    label->setText(QFontMetrics(font).elidedText(name, Qt::ElideRight, 120));
    // A tooltip detects rich text by itself, so the name is escaped first. An empty name must
    // clear the tooltip, as converting it would still yield markup.
    label->setToolTip(name.isEmpty() ? QString() : Qt::convertFromPlainText(name));
}

} // namespace kestrune::ui::dialogs
