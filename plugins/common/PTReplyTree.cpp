/*
 * Turns an XML element into nested dictionaries by recursion, and reads values back by dotted key
 * paths. The text and dictionary readers both rely on the one path walker.
 */
#include "PTReplyTree.h"

#include <QStringList>

pw::Value PTReplyTree::fromElement(const pw::XmlElement& element)
{
    pw::Dictionary tree;
    for (const pw::XmlAttribute& attribute : element.attributes())
        tree[QLatin1Char('_') + attribute.name] = attribute.value;

    QString text;
    // Children by name, in document order within each name.
    std::map<QString, pw::Array> children;
    for (const pw::XmlNodePtr& node : element.children()) {
        if (const pw::XmlElement* child = node->element())
            children[child->name()].push_back(fromElement(*child));
        else
            text += static_cast<const pw::XmlText&>(*node).text();
    }
    // A lone child loses its array, so the shape depends on the reply; dictionariesAtKeyPath()
    // evens this out for callers that expect a list.
    for (auto& [name, list] : children)
        tree[name] = list.size() == 1 ? list.front() : pw::Value(std::move(list));
    // Trimming serves the test only: " a " is kept with its spaces.
    if (!text.trimmed().isEmpty())
        tree[QStringLiteral("$")] = text;
    return pw::Value(std::move(tree));
}

// The result can point into `tree`, which must therefore outlive it.
const pw::Value& PTReplyTree::valueAtKeyPath(const pw::Value& tree, QStringView path)
{
    const pw::Value* value = &tree;
    for (QStringView key : path.split(u'.')) {
        // An array in mid-path ends the walk too: "photos.photo.title" gives Null when "photo"
        // occurs twice.
        if (!value->dictionary())
            return pw::Value::null();
        value = &(*value)[key.toString()];
    }
    return *value;
}

QString PTReplyTree::stringAtKeyPath(const pw::Value& tree, QStringView path)
{
    const QString* text = valueAtKeyPath(tree, path).string();
    return text ? *text : QString();
}

pw::Array PTReplyTree::dictionariesAtKeyPath(const pw::Value& tree, QStringView path)
{
    const pw::Value& value = valueAtKeyPath(tree, path);
    pw::Array out;
    if (value.dictionary()) {
        out.push_back(value);
    } else if (const pw::Array* list = value.array()) {
        for (const pw::Value& element : *list)
            if (element.dictionary())
                out.push_back(element);
    }
    return out;
}
