// The sheet analysis of smooth corners: which plain rounded look do the
// style sheets reaching one widget ask for? It reads only a small part of the
// style-sheet language (a type, an object name, one pseudo-state) and gives
// up on anything it does not paint, leaving that widget to Qt.

#include "ui/widgets/smooth_corners.h"

#include "base/textnum.h"
#include "ui/widgets/css_color.h"

#include <QHash>
#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

#include <list>
#include <utility>

namespace kestrune::ui {

namespace {

// Each memo keeps the most recently used texts. Sheets repeat across the
// widgets of a window, so a small table serves every show and re-theme.
constexpr qsizetype kAnalysisCacheSize = 512;

template <typename Value>
class TextLru
{
public:
    explicit TextLru(qsizetype capacity) : m_capacity(capacity) {}

    template <typename Make>
    Value get(const QString &key, Make make)
    {
        const auto found = m_index.constFind(key);
        if (found != m_index.constEnd()) {
            m_order.splice(m_order.begin(), m_order, found.value());
            return found.value()->second;
        }
        Value value = make();
        m_order.emplace_front(key, value);
        m_index.insert(key, m_order.begin());
        if (m_order.size() > static_cast<size_t>(m_capacity)) {
            m_index.remove(m_order.back().first);
            m_order.pop_back();
        }
        return value;
    }

private:
    using Entry = std::pair<QString, Value>;
    qsizetype m_capacity;
    std::list<Entry> m_order;
    QHash<QString, typename std::list<Entry>::iterator> m_index;
};

const QRegularExpression &rule_pattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(([^{}]*)\{([^{}]*)\})"));
    return pattern;
}

const QRegularExpression &comment_pattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression &px_number_pattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\A([\d.]+)px)"));
    return pattern;
}

const QRegularExpression &solid_border_pattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\A([\d.]+)px\s+solid\s+(.+))"));
    return pattern;
}

// A run of digits and points that is no decimal number ("1.2.3", ".") is
// treated as no number: the caller then behaves as if the pattern failed.
std::optional<double> leading_px(const QString &value)
{
    const QRegularExpressionMatch match = px_number_pattern().match(value);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = match.captured(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

bool has_any(const Declarations &decls, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (decls.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

bool has_space(const QString &text)
{
    for (const QChar ch : text) {
        if (textnum::is_space(ch.unicode()))
            return true;
    }
    return false;
}

template <typename Table>
auto pick_from(const Table &table, const QStringList &states)
    -> std::optional<typename Table::mapped_type>
{
    for (const QString &state : states) {
        const auto found = table.find(state);
        if (found != table.end())
            return found->second;
    }
    const auto normal = table.find(QString());
    if (normal != table.end())
        return normal->second;
    return std::nullopt;
}

struct SheetRef
{
    QString text;
    bool own = false;
};

// Ancestors' current sheets, outermost first, then the widget's own.
std::vector<SheetRef> gather_sheets(const QWidget *w, const QString &own_sheet)
{
    std::vector<SheetRef> sheets;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const QVariant themed = p->property(smooth_prop::theme_sheet);
        const QString sheet = themed.isValid() ? themed.toString() : p->styleSheet();
        if (!sheet.isEmpty())
            sheets.push_back({sheet, false});
    }
    std::reverse(sheets.begin(), sheets.end());
    if (!own_sheet.isEmpty())
        sheets.push_back({own_sheet, true});
    return sheets;
}

bool rule_applies(const IndexedRule &rule, const QWidget *w, const QString &name, bool own)
{
    if (!rule.name.isEmpty() && rule.name != name)
        return false;
    // "*" rules and bare declarations speak for the sheet's own widget only;
    // a name rule reaches its widget from any ancestor.
    if (rule.wildcard)
        return own || !rule.name.isEmpty();
    return w->inherits(rule.sel.toLatin1().constData());
}

// Folds one applying rule into the look; false means "no look at all".
bool read_rule(const IndexedRule &rule, Look &look, bool &radius_found)
{
    const Declarations &decls = *rule.decls;
    const QString &state = rule.state;

    if (has_any(decls, {"border-top-left-radius", "border-top-right-radius",
                        "border-bottom-left-radius", "border-bottom-right-radius"}))
        return false;
    if (state.isEmpty()
        && has_any(decls, {"border-top", "border-bottom", "border-left", "border-right",
                           "background-image", "border-image"}))
        return false;

    if (decls.contains(QStringLiteral("border-radius"))) {
        const auto radius = leading_px(decls.value(QStringLiteral("border-radius")));
        if (!radius)
            return false;
        look.radius = *radius;
        radius_found = true;
    }

    std::optional<QString> background;
    if (decls.contains(QStringLiteral("background-color")))
        background = decls.value(QStringLiteral("background-color"));
    else if (decls.contains(QStringLiteral("background")))
        background = decls.value(QStringLiteral("background"));
    if (background) {
        if (background->contains(QStringLiteral("gradient")) || background->contains(QStringLiteral("url(")))
            return false;
        const QString lowered = background->toLower();
        if (lowered != u"transparent" && lowered != u"none" && !css_color(*background))
            return false;
        look.fill[state] = *background;
    }

    if (decls.contains(QStringLiteral("border"))) {
        const QString border = decls.value(QStringLiteral("border"));
        const QString lowered = border.toLower();
        if (lowered == u"none" || lowered == u"0" || lowered == u"0px") {
            look.border_width[state] = 0.0;
            look.border_color[state] = std::nullopt;
        } else {
            const QRegularExpressionMatch match = solid_border_pattern().match(border);
            if (!match.hasMatch())
                return false;
            bool ok = false;
            const double width = match.captured(1).toDouble(&ok);
            if (!ok)
                return false;
            look.border_width[state] = width;
            look.border_color[state] = textnum::strip(match.captured(2));
        }
    }

    if (decls.contains(QStringLiteral("border-color")))
        look.border_color[state] = decls.value(QStringLiteral("border-color"));

    if (decls.contains(QStringLiteral("border-width"))) {
        if (const auto width = leading_px(decls.value(QStringLiteral("border-width"))))
            look.border_width[state] = *width;
    }
    return true;
}

} // namespace

const QStringList &smooth_states()
{
    static const QStringList states{QStringLiteral("disabled"), QStringLiteral("pressed"),
                                    QStringLiteral("checked"), QStringLiteral("focus"),
                                    QStringLiteral("hover")};
    return states;
}

std::optional<QString> Look::pick(const Texts &table, const QStringList &states)
{
    const auto entry = pick_from(table, states);
    return entry ? *entry : std::nullopt;
}

std::optional<double> Look::pick(const Widths &table, const QStringList &states)
{
    return pick_from(table, states);
}

QString _strip_marker(const QString &qss)
{
    const qsizetype at = qss.indexOf(QLatin1String(SMOOTH_MARK));
    return at < 0 ? qss : qss.left(at);
}

std::shared_ptr<const std::vector<SheetRule>> _rules(const QString &qss)
{
    static TextLru<std::shared_ptr<const std::vector<SheetRule>>> memo(kAnalysisCacheSize);
    return memo.get(qss, [&qss] {
        QString text = _strip_marker(qss);
        text.remove(comment_pattern());

        auto rules = std::make_shared<std::vector<SheetRule>>();
        if (!text.contains(u'{')) {
            // A sheet of bare declarations speaks for the widget it sits on.
            if (!textnum::is_blank(text))
                rules->push_back({QStringLiteral("*"), text});
            return std::shared_ptr<const std::vector<SheetRule>>(std::move(rules));
        }
        auto matches = rule_pattern().globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QString body = match.captured(2);
            const QStringList selectors = match.captured(1).split(u',');
            for (const QString &selector : selectors)
                rules->push_back({textnum::strip(selector), body});
        }
        return std::shared_ptr<const std::vector<SheetRule>>(std::move(rules));
    });
}

bool _is_bare_sheet(const QString &qss)
{
    QString text = _strip_marker(qss);
    text.remove(comment_pattern());
    return !text.contains(u'{') && !textnum::is_blank(text);
}

std::shared_ptr<const Declarations> _decls(const QString &body)
{
    static TextLru<std::shared_ptr<const Declarations>> memo(kAnalysisCacheSize);
    return memo.get(body, [&body] {
        auto decls = std::make_shared<Declarations>();
        const QStringList pieces = body.split(u';');
        for (const QString &piece : pieces) {
            const qsizetype colon = piece.indexOf(u':');
            if (colon < 0)
                continue;
            const QString key = textnum::lower(textnum::strip(piece.left(colon)));
            decls->insert(key, textnum::strip(piece.mid(colon + 1)));
        }
        return std::shared_ptr<const Declarations>(std::move(decls));
    });
}

std::shared_ptr<const std::vector<IndexedRule>> _indexed_rules(const QString &qss)
{
    static TextLru<std::shared_ptr<const std::vector<IndexedRule>>> memo(kAnalysisCacheSize);
    return memo.get(qss, [&qss] {
        auto indexed = std::make_shared<std::vector<IndexedRule>>();
        for (const SheetRule &rule : *_rules(qss)) {
            QString selector = rule.selector;
            // Descendant and child selectors and sub-controls are never matched.
            if (selector.isEmpty() || has_space(selector) || selector.contains(u'>')
                || selector.contains(QStringLiteral("::")))
                continue;
            QString state;
            if (const qsizetype colon = selector.indexOf(u':'); colon >= 0) {
                state = selector.mid(colon + 1);
                selector = selector.left(colon);
                if (!smooth_states().contains(state))
                    continue;
            }
            QString name;
            if (const qsizetype hash = selector.indexOf(u'#'); hash >= 0) {
                name = selector.mid(hash + 1);
                selector = selector.left(hash);
            }
            const bool wildcard = selector.isEmpty() || selector == u"*";
            indexed->push_back({selector, name, state, wildcard, _decls(rule.body)});
        }
        return std::shared_ptr<const std::vector<IndexedRule>>(std::move(indexed));
    });
}

std::optional<Look> _collect(const QWidget *w, const QString &own_sheet)
{
    const QString name = w->objectName();
    Look look;
    bool radius_found = false;
    for (const SheetRef &sheet : gather_sheets(w, own_sheet)) {
        for (const IndexedRule &rule : *_indexed_rules(sheet.text)) {
            if (!rule_applies(rule, w, name, sheet.own))
                continue;
            if (!read_rule(rule, look, radius_found))
                return std::nullopt;
        }
    }
    if (!radius_found || look.radius < 2.0)
        return std::nullopt;
    if (look.fill.empty() && look.border_width.empty())
        return std::nullopt;
    return look;
}

} // namespace kestrune::ui
