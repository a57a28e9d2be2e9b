// Replacing the application's style sheet: the widgets its rules can reach
// are styled again, once each, instead of Qt's walk over every styled
// widget and all it holds.

#include "ui/styles/application_sheet.h"

#include "base/textnum.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace kestrune::ui {

namespace {

const QRegularExpression &comment_pattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// Splits `text` at separators outside brackets, parentheses and quotes;
// false when those do not balance.
bool split_outside_brackets(QStringView text, const std::function<bool(QChar)> &is_separator, QStringList &parts)
{
    int depth = 0;
    QChar quote;
    QString part;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            part += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[' || c == u'(') {
            ++depth;
        } else if ((c == u']' || c == u')') && --depth < 0) {
            return false;
        } else if (depth == 0 && is_separator(c)) {
            parts << part;
            part.clear();
            continue;
        }
        part += c;
    }
    parts << part;
    return depth == 0 && quote.isNull();
}

// The class one part of a selector names: "QLabel#title:hover" and
// ".QLabel" name QLabel; "*", "#title" and ":hover" name none.
QString part_class(QStringView part)
{
    const qsizetype begin = part.startsWith(u'.') ? 1 : 0;
    qsizetype end = begin;
    while (end < part.size() && (part[end].isLetterOrNumber() || part[end] == u'_' || part[end] == u'-'))
        ++end;
    return part.mid(begin, end - begin).toString();
}

// False for a selector that can reach any widget or that is no selector.
bool read_selector(QStringView selector, SheetReach &reach)
{
    if (selector.contains(u';') || selector.contains(u'{') || selector.contains(u'}') || selector.contains(u'@'))
        return false;
    QStringList parts;
    const auto combinator = [](QChar c) { return c.isSpace() || c == u'>' || c == u'+' || c == u'~'; };
    if (!split_outside_brackets(selector, combinator, parts))
        return false;
    parts.removeIf([](const QString &part) { return part.isEmpty(); });
    if (parts.isEmpty())
        return false;
    SheetReach::Selector read;
    read.subject = textnum::lower(part_class(parts.takeLast()));
    if (read.subject.isEmpty())
        return false;
    for (const QString &part : std::as_const(parts)) {
        const QString name = textnum::lower(part_class(part));
        if (!name.isEmpty())
            read.ancestors << name;
    }
    reach.selectors.push_back(read);
    return true;
}

// The names Qt matches a selector's class against: the class and every
// class it derives from, with "::" written "--", except for the tooltip's
// label, which is a QToolTip and nothing else.
QStringList class_names(const QObject *object)
{
    static QHash<const QMetaObject *, QStringList> known;
    const QMetaObject *meta = object->metaObject();
    const auto found = known.constFind(meta);
    if (found != known.constEnd())
        return *found;
    QStringList names;
    if (qstrcmp(meta->className(), "QTipLabel") == 0) {
        names << QStringLiteral("qtooltip");
    } else {
        for (const QMetaObject *m = meta; m; m = m->superClass())
            names << textnum::lower(QString::fromLatin1(m->className()).replace(u':', u'-'));
    }
    known.insert(meta, names);
    return names;
}

// The object whose sheets cascade onto `object`, as Qt walks them.
const QObject *sheet_parent(const QObject *object)
{
    if (qstrcmp(object->metaObject()->className(), "QTipLabel") == 0) {
        if (const auto *owner = object->property("_q_stylesheet_parent").value<QObject *>())
            return owner;
    }
    return object->parent();
}

bool any_ancestor_reached(const QWidget *w, const QSet<const QWidget *> &reached)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (reached.contains(p))
            return true;
    }
    return false;
}

// Styles `w` and everything it holds again under the current sheets, as Qt
// does for the widgets a new sheet concerns.
void restyle_tree(QWidget *w)
{
    w->style()->polish(w);
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(w, &changed);
    QList<QPointer<QWidget>> children;
    for (QObject *child : w->children()) {
        if (child->isWidgetType())
            children << static_cast<QWidget *>(child);
    }
    for (const QPointer<QWidget> &child : std::as_const(children)) {
        if (child)
            restyle_tree(child);
    }
}

} // namespace

SheetReach sheet_reach(const QString &sheet)
{
    SheetReach reach;
    QString text = sheet;
    text.remove(comment_pattern());
    qsizetype at = 0;
    while (!reach.every_widget) {
        const qsizetype open = text.indexOf(u'{', at);
        if (open < 0) {
            reach.every_widget = !textnum::is_blank(QStringView(text).mid(at));
            break;
        }
        const qsizetype close = text.indexOf(u'}', open);
        QStringList selectors;
        if (close < 0
            || !split_outside_brackets(QStringView(text).mid(at, open - at), [](QChar c) { return c == u','; },
                                       selectors)) {
            reach.every_widget = true;
            break;
        }
        for (const QString &selector : std::as_const(selectors)) {
            if (!read_selector(selector, reach))
                reach.every_widget = true;
        }
        at = close + 1;
    }
    return reach;
}

bool reaches(const SheetReach &reach, const QObject *object)
{
    if (reach.every_widget)
        return true;
    std::optional<QStringList> above;
    const QStringList names = class_names(object);
    for (const SheetReach::Selector &selector : reach.selectors) {
        if (!names.contains(selector.subject))
            continue;
        if (!above) {
            above.emplace();
            for (const QObject *p = sheet_parent(object); p; p = sheet_parent(p))
                *above += class_names(p);
        }
        if (std::all_of(selector.ancestors.cbegin(), selector.ancestors.cend(),
                        [&](const QString &name) { return above->contains(name); }))
            return true;
    }
    return false;
}

void set_application_sheet(const QString &sheet)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const QString current = app->styleSheet();
    const SheetReach before = sheet_reach(current);
    const SheetReach after = sheet_reach(sheet);
    QStyle *style = app->style();
    // A first sheet, no sheet, or rules for any widget: Qt's own way.
    if (current.isEmpty() || sheet.isEmpty() || before.every_widget || after.every_widget
        || !style->inherits("QStyleSheetStyle")) {
        app->setStyleSheet(sheet);
        return;
    }
    // Qt styles again the widgets whose rules it holds; with those dropped
    // it only takes the new text, and each widget reads it when it is
    // next styled or painted.
    style->unpolish(app);
    style->polish(app);
    app->setStyleSheet(sheet);

    SheetReach both = before;
    both.selectors.insert(both.selectors.end(), after.selectors.begin(), after.selectors.end());
    QSet<QString> subjects;
    for (const SheetReach::Selector &selector : both.selectors)
        subjects.insert(selector.subject);
    // Most classes no rule names; they are told apart once each.
    QHash<const QMetaObject *, bool> named;
    const auto class_named = [&](const QWidget *w) {
        const auto found = named.constFind(w->metaObject());
        if (found != named.constEnd())
            return *found;
        const QStringList names = class_names(w);
        const bool any = std::any_of(names.cbegin(), names.cend(), [&](const QString &n) { return subjects.contains(n); });
        named.insert(w->metaObject(), any);
        return any;
    };
    QSet<const QWidget *> reached;
    const QWidgetList widgets = QApplication::allWidgets();
    for (const QWidget *w : widgets) {
        if (w->windowType() != Qt::Desktop && w->testAttribute(Qt::WA_WState_Polished) && class_named(w)
            && reaches(both, w))
            reached.insert(w);
    }
    QList<QPointer<QWidget>> roots;
    for (QWidget *w : widgets) {
        if (reached.contains(w) && !any_ancestor_reached(w, reached))
            roots << w;
    }
    for (const QPointer<QWidget> &root : std::as_const(roots)) {
        if (root)
            restyle_tree(root);
    }
}

} // namespace kestrune::ui
