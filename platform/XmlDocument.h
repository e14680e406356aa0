#pragma once
// XML documents: a small element tree read from bytes (strict, or tidy repair of
// imperfect documents) and written back as compact UTF-8. A document owns its root
// element, every element owns its children; parent pointers do not own.
//
// Threading: a finished tree may be read from any number of threads at once; build
// or change a tree on one thread only. Parsing keeps no shared state.
//
// Reading never touches the network, never loads a DTD or an external entity, and
// expands internal entities only within a fixed budget, so a hostile document can
// neither reach out nor blow up. A document in which an element has more than 256
// attributes (namespace declarations included; in a tag, in an entity's text or
// declared in the DTD) is refused, in any encoding, before the parser reads it;
// attribute defaults of a DTD are never applied. Names are kept as written, prefix included
// ("media:content"), whether or not the prefix is declared; namespace declarations
// are not attributes, but an element keeps those it was read with for writing.
// Comments and processing instructions are dropped; CDATA and resolved entities
// become text.
//
// What is written reads back under a strict parse as the tree it was written
// from, whatever a tidy parse let in: a repeated attribute is written once (the
// first, which attribute() gives), and an element's namespace declarations are
// written with it, so that its prefixed names stay bound.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <memory_resource>
#include <vector>

namespace pw {

class XmlElement;
class XmlNode;

// Deletes a node made with new, or only destroys one that lives in its parsed
// document's arena (the arena goes with the document).
struct XmlNodeDeleter {
    void operator()(XmlNode* node) const;
};
using XmlNodePtr = std::unique_ptr<XmlNode, XmlNodeDeleter>;

// One child of an element: an element or a run of text.
class XmlNode {
public:
    enum class Kind { Element, Text };
    virtual ~XmlNode() = default;
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    Kind kind() const { return m_kind; }
    bool isElement() const { return m_kind == Kind::Element; }
    // This node as an element, or nullptr for text.
    inline const XmlElement* element() const;
    inline XmlElement* element();
    // The element that holds this node; nullptr for a root or a detached node.
    XmlElement* parent() const { return m_parent; }

    // The concatenated text of all descendant text, entities resolved, untrimmed.
    // Never null: an element without text gives an empty string.
    QString stringValue() const;

protected:
    explicit XmlNode(Kind kind) : m_kind(kind) {}

private:
    friend class XmlElement;
    friend struct XmlNodeDeleter;
    friend class XmlTreeBuilder;
    friend class XmlStreamBuilder;
    Kind m_kind;
    bool m_inArena = false;
    XmlElement* m_parent = nullptr;
};

class XmlText final : public XmlNode {
public:
    explicit XmlText(QString text) : XmlNode(Kind::Text), m_text(std::move(text)) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

struct XmlAttribute {
    QString name;  // qualified, as written
    QString value; // entities resolved
};

class XmlElement final : public XmlNode {
public:
    explicit XmlElement(QString name, std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : XmlNode(Kind::Element), m_name(std::move(name)), m_attributes(memory), m_namespaces(memory),
          m_children(memory)
    {
    }

    const QString& name() const { return m_name; }

    // Attributes in document order (or in the order they were set).
    const std::pmr::vector<XmlAttribute>& attributes() const { return m_attributes; }
    // The value of the attribute with that qualified name, or nullptr.
    const QString* attribute(QStringView name) const;
    bool hasAttribute(QStringView name) const { return attribute(name) != nullptr; }

    const std::pmr::vector<XmlNodePtr>& children() const { return m_children; }
    // The child elements in order (text left out).
    std::vector<const XmlElement*> childElements() const;
    // The first child element with that name, or nullptr.
    const XmlElement* firstChildElement(QStringView name) const;

    // Building. An attribute set again keeps its place and takes the new value.
    void setAttribute(const QString& name, const QString& value);
    XmlElement& appendElement(const QString& name);
    void appendText(const QString& text);
    // Takes ownership of a detached node; returns it.
    XmlNode& appendChild(std::unique_ptr<XmlNode> child);
    XmlNode& appendChild(XmlNodePtr child);

    // Compact UTF-8 markup of this element and its subtree, without a declaration.
    QByteArray toXml() const;

private:
    friend class XmlNode;
    friend class XmlDocument;
    friend class XmlTreeBuilder;
    friend class XmlStreamBuilder;
    void appendStringValue(QString& out) const;
    void writeTo(QByteArray& out) const;

    QString m_name;
    std::pmr::vector<XmlAttribute> m_attributes;
    // The namespace declarations of a parsed element, as written: "xmlns" or
    // "xmlns:prefix" and the namespace name. Only the writer reads them.
    std::pmr::vector<XmlAttribute> m_namespaces;
    std::pmr::vector<XmlNodePtr> m_children;
};

inline const XmlElement* XmlNode::element() const
{
    return m_kind == Kind::Element ? static_cast<const XmlElement*>(this) : nullptr;
}

inline XmlElement* XmlNode::element()
{
    return m_kind == Kind::Element ? static_cast<XmlElement*>(this) : nullptr;
}

class XmlDocument {
public:
    enum class Mode {
        Strict, // any well-formedness error gives no document
        // Repairs what it can: unclosed tags; an end tag closes every element up to
        // the one it names, or nothing; a '&' or '<' that starts nothing it can
        // read, an undeclared "&name;" among them, is kept as text.
        Tidy,
    };

    // A document around a root element (for writing).
    explicit XmlDocument(std::unique_ptr<XmlElement> root);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Parses bytes (encoding from the declaration or byte-order mark, UTF-8 by
    // default). Returns nullptr when no root element could be read; the reason
    // goes to `error` when given. Never throws.
    static std::unique_ptr<XmlDocument> parse(const QByteArray& bytes, Mode mode = Mode::Tidy,
                                              QString* error = nullptr);

    const XmlElement* rootElement() const { return m_root.get(); }
    XmlElement* rootElement() { return m_root.get(); }

    // Compact UTF-8: the declaration `<?xml version="1.0" encoding="UTF-8"?>`, a line
    // break and the root element. Characters that XML 1.0 cannot carry are written
    // as U+FFFD; line breaks and tabs in attribute values survive a round trip.
    QByteArray toXml() const;

private:
    XmlDocument() = default;
    static std::unique_ptr<XmlDocument> parseStreaming(const QByteArray& bytes, Mode mode, QString* error,
                                                       bool* sawDoctype);
    static std::unique_ptr<XmlDocument> parseThroughTree(const QByteArray& bytes, Mode mode, QString* error);
    friend class XmlTreeBuilder;
    friend class XmlStreamBuilder;
    // Parsed trees live in one arena: building and freeing 100,000 nodes costs a
    // few large allocations instead of 100,000 small ones. Declared before the
    // root so that it outlives it.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> m_arena;
    std::unique_ptr<XmlElement, XmlNodeDeleter> m_root;
};

} // namespace pw
