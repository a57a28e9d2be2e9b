#pragma once

// A reader for property lists in their XML and binary ("bplist00") forms,
// as web-shortcut files and other documents from outside store them. The
// input is untrusted: every offset, object reference, count and length of
// the binary form is checked against the data, reference cycles and nesting
// deeper than kMaxPlistDepth are refused, and each shared object is read
// once. Malformed input gives nothing; nothing here throws.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QByteArrayView;

namespace kestrune::core {

inline constexpr int kMaxPlistDepth = 64;

struct PlistValue
{
    enum class Kind { Null, Boolean, Integer, Real, Date, Data, String, Uid, Array, Dict };
    using Ptr = std::shared_ptr<const PlistValue>;

    Kind kind = Kind::Null;
    bool boolean = false;
    qint64 integer = 0; // also the value of a Uid
    double real = 0.0;
    QDateTime date{};
    QByteArray data{};
    QString string{};
    QList<Ptr> array{};
    QList<std::pair<Ptr, Ptr>> dict{}; // key, value; in stored order

    // The value under a text key; the last one wins when a key repeats.
    Ptr value_for(const QString &key) const;
};

// Either form, told apart by its header; nothing for anything else.
PlistValue::Ptr parse_plist(const QByteArray &bytes);

PlistValue::Ptr parse_xml_plist(const QByteArray &bytes);
PlistValue::Ptr parse_binary_plist(const QByteArray &bytes);

} // namespace kestrune::core
