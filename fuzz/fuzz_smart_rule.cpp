// One smart rule from outside data against a few file records. The input's
// first byte picks the field, the second the operator, the rest up to a
// newline is the stored value and what follows names a file. Evaluating
// never throws, answers within the step limit, and two evaluations of the
// same rule and file agree.

#include "core/index/smart_rules.h"
#include "fuzz_world.h"

#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    constexpr auto fields = core::EnumTexts<core::RuleField>::members;
    constexpr auto operators = core::EnumTexts<core::RuleOperator>::members;
    const QString rest = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const qsizetype cut = rest.indexOf(QLatin1Char('\n'));
    core::SmartRule rule;
    rule.field = fields[data[0] % fields.size()];
    rule.operator_ = operators[data[1] % operators.size()];
    rule.value = cut < 0 ? rest : rest.left(cut);
    core::FileRecord file;
    file.filename = cut < 0 ? QStringLiteral("Annual REPORT 2024.pdf") : rest.mid(cut + 1);
    file.extension = file.filename.section(QLatin1Char('.'), -1);
    file.original_path = QStringLiteral("/home/u/") + file.filename;
    file.size_bytes = qint64(size) * 1000003;
    file.mtime = 1.7e9 - double(data[0]) * 86400.0;

    QElapsedTimer clock;
    clock.start();
    const bool first = core::SmartViewRuleEngine::evaluate_rule(rule, file);
    fuzz::must(clock.elapsed() < 2000, "an answer within the step limit");
    if (rule.field != core::RuleField::MTIME_DAYS)
        fuzz::must(core::SmartViewRuleEngine::evaluate_rule(rule, file) == first, "the same answer twice");
    return 0;
}
