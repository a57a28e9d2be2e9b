/*
 * Turns a PlistValue tree into XML text by walking it depth first and appending to one shared
 * buffer. write_xml_plist lays down the header and the closing tag, while write_value adds one
 * element per call and recurses for containers. Containers test a child before descending into it.
 */
#include "base/plist_writer.h"

#include "base/plist_reader.h"
#include "base/textnum.h"

#include <QTimeZone>

namespace kestrune::core {

namespace {

// Turns markup characters into entities, so a < or & inside a key or string cannot be read as a
// tag or an entity.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Must agree with the switch in write_value: a kind that writes nothing there has to be refused
// here, or a dictionary would hold a key with no value.
bool writable(const PlistValue &value)
{
    return value.kind != PlistValue::Kind::Null && value.kind != PlistValue::Kind::Uid;
}

void write_value(const PlistValue &value, int depth, QByteArray &out)
{
    const QByteArray indent(depth, '\t');
    using Kind = PlistValue::Kind;
    switch (value.kind) {
    case Kind::Boolean:
        out += indent + (value.boolean ? "<true/>\n" : "<false/>\n");
        break;
    case Kind::Integer:
        out += indent + "<integer>" + QByteArray::number(value.integer) + "</integer>\n";
        break;
    case Kind::Real:
        out += indent + "<real>" + QByteArray::fromStdString(textnum::shortest_double(value.real)) + "</real>\n";
        break;
    case Kind::Date:
        // Converted to UTC first, so 14:00 at two hours ahead of UTC is stored as 12:00 with a
        // trailing Z.
        out += indent + "<date>" + value.date.toTimeZone(QTimeZone::utc()).toString(Qt::ISODate).toUtf8() + "</date>\n";
        break;
    case Kind::Data:
        out += indent + "<data>" + value.data.toBase64() + "</data>\n";
        break;
    case Kind::String:
        out += indent + "<string>" + escaped(value.string) + "</string>\n";
        break;
    case Kind::Array:
        // Tests the stored list, so an array holding nothing but Null elements still gets an
        // opening and a closing tag.
        if (value.array.isEmpty()) {
            out += indent + "<array/>\n";
            break;
        }
        out += indent + "<array>\n";
        for (const PlistValue::Ptr &element : value.array) {
            if (element && writable(*element))
                write_value(*element, depth + 1, out);
        }
        out += indent + "</array>\n";
        break;
    case Kind::Dict:
        if (value.dict.isEmpty()) {
            out += indent + "<dict/>\n";
            break;
        }
        out += indent + "<dict>\n";
        for (const auto &[key, entry] : value.dict) {
            if (!key || key->kind != Kind::String || !entry || !writable(*entry))
                continue;
            out += indent + "\t<key>" + escaped(key->string) + "</key>\n";
            write_value(*entry, depth + 1, out);
        }
        out += indent + "</dict>\n";
        break;
    case Kind::Null:
    case Kind::Uid:
        break;
    }
}

} // namespace

QByteArray write_xml_plist(const PlistValue &root)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n";
    write_value(root, 0, out);
    out += "</plist>\n";
    return out;
}

} // namespace kestrune::core
