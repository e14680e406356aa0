#include "platform/XmlDocument.h"

#include "platform/Utf8.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QHash>
#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace pw {

class XmlStreamBuilder;

namespace {

// Characters that internal entity references may add to one document. Real
// feeds use a handful of short entities; nested expansion past this is an attack.
constexpr qsizetype kEntityBudget = qsizetype(1) << 20;
constexpr int kEntityDepth = 16;

// Attributes (namespace declarations included) one element may have. The
// parser's check for repeated attributes compares every pair, so 200,000 of
// them cost it half a minute; real documents have a few dozen at most.
constexpr int kMostAttributes = 256;

// Nothing outside the bytes handed in is ever read: no DTD, no external entity,
// no XInclude, whatever the document asks for.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

void initialiseLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

struct ErrorLog {
    int count = 0;
    QString first;
};

// The local part of a name as libxml2 keeps it ("content" of a declared
// "media:content"; an undeclared prefix stays in the name itself).
const char* localPart(const xmlChar* name)
{
    const char* text = reinterpret_cast<const char*>(name);
    const char* colon = std::strrchr(text, ':');
    return colon ? colon + 1 : text;
}

inline std::string_view viewOf(const xmlChar* s)
{
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// Whether two names given in parts are the same name as written: the parser
// hands over "m:a" as the prefix "m" and "a", while libxml2's tree keeps an
// undeclared prefix in the local part.
bool sameName(const xmlChar* prefixA, const xmlChar* localA, const xmlChar* prefixB, const xmlChar* localB)
{
    if (prefixA == prefixB && localA == localB) // names the parser interned
        return true;
    const std::string_view pa = viewOf(prefixA), la = viewOf(localA), pb = viewOf(prefixB), lb = viewOf(localB);
    if (pa.size() == pb.size())
        return pa == pb && la == lb;
    auto qualified = [](std::string_view prefix, std::string_view local) {
        return prefix.empty() ? std::string(local) : std::string(prefix) + ':' + std::string(local);
    };
    return qualified(pa, la) == qualified(pb, lb);
}

// The tidy repair of end tags, for both ways of building a tree. An end tag
// closes the innermost open element it names. A mismatched one, which the
// parser reports (with the name of the innermost open element) just before it
// calls the end handler for that element, closes every element up to the one
// it names, or nothing when it names none; the root stays open until the end,
// so nothing after a stray end tag is lost.
class EndTagRule {
public:
    // From the parser's error report.
    void noteMismatch(const xmlError& error)
    {
        m_pending = true;
        m_writtenLocal = error.str2 ? localPart(BAD_CAST error.str2) : "";
        m_innermost = error.str1 ? error.str1 : "";
    }

    // How many open elements the end tag that the parser now reports for the
    // element (`localname`, `prefix`) closes, innermost first. nextOpen(prefix,
    // localname, outermost) steps through the open elements from the innermost
    // out and answers false after the root.
    template <class NextOpen>
    size_t elementsClosed(const xmlChar* localname, const xmlChar* prefix, NextOpen nextOpen)
    {
        const bool mismatched = std::exchange(m_pending, false) && localname && m_innermost == viewOf(localname);
        const xmlChar* openPrefix = nullptr;
        const xmlChar* openLocal = nullptr;
        bool outermost = false;
        for (size_t inside = 0; nextOpen(openPrefix, openLocal, outermost); ++inside) {
            const bool named = mismatched ? m_writtenLocal == localPart(openLocal)
                                          : sameName(openPrefix, openLocal, prefix, localname);
            if (named)
                return mismatched && outermost ? inside : inside + 1;
        }
        return 0;
    }

private:
    bool m_pending = false;
    std::string m_writtenLocal; // the local part of the mismatched end tag
    std::string m_innermost;    // the innermost open element it was reported with
};

// What the parser callbacks reach through the context's private pointer.
struct ParseState {
    ErrorLog log;
    XmlStreamBuilder* builder = nullptr;
    bool strict = false;
    bool sawDoctype = false;
    bool tooManyAttributes = false;
    EndTagRule endTags;
    QHash<QByteArray, int> declaredAttributes; // per element type, in the DTD
};

// Parser errors arrive with the parser context as user data.
void collectError(void* userData, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    auto* state = ctxt ? static_cast<ParseState*>(ctxt->_private) : nullptr;
    if (state && error && error->code == XML_ERR_TAG_NAME_MISMATCH)
        state->endTags.noteMismatch(*error);
    // A strict parse refuses the document at its first fatal error: reading on
    // (the parser would, with its callbacks off) only costs time. Only the state
    // is set, as the parser does itself; its input stays where it is.
    if (state && error && state->strict && error->level == XML_ERR_FATAL)
        ctxt->instate = XML_PARSER_EOF;
    ErrorLog* log = state ? &state->log : nullptr;
    if (!log || !error || error->level == XML_ERR_WARNING)
        return;
    if (log->count++ == 0) {
        log->first = QString::fromUtf8(error->message ? error->message : "unknown error").trimmed();
        if (error->line > 0)
            log->first += QStringLiteral(" (line %1)").arg(error->line);
    }
}

inline QString fromXmlChars(const xmlChar* s)
{
    const char* c = reinterpret_cast<const char*>(s);
    return textFromUtf8(c, qsizetype(std::strlen(c)));
}

// Strings that recur in a document are made once: element and attribute names
// (libxml2 interns them, so equal names share a pointer) and the short runs of
// whitespace that indent the elements.
class SharedStrings {
public:
    const QString& qualifiedName(const xmlChar* prefix, const xmlChar* local)
    {
        auto key = qMakePair(static_cast<const void*>(prefix), static_cast<const void*>(local));
        auto it = m_names.find(key);
        if (it == m_names.end()) {
            QString name = prefix ? fromXmlChars(prefix) + QLatin1Char(':') + fromXmlChars(local)
                                  : fromXmlChars(local);
            it = m_names.insert(key, name);
        }
        return it.value();
    }

    QString text(const char* c, size_t length)
    {
        if (length <= 64 && std::strspn(c, " \t\r\n") >= length) {
            const QByteArray key = QByteArray::fromRawData(c, qsizetype(length));
            auto it = m_whitespace.constFind(key);
            if (it != m_whitespace.constEnd())
                return it.value();
            QString text = QString::fromLatin1(c, qsizetype(length));
            m_whitespace.insert(QByteArray(c, qsizetype(length)), text);
            return text;
        }
        return textFromUtf8(c, qsizetype(length));
    }

private:
    QHash<QPair<const void*, const void*>, QString> m_names;
    QHash<QByteArray, QString> m_whitespace;
};

// Whether a Unicode code point can appear in an XML 1.0 document.
inline bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendEscaped(QByteArray& out, const QString& text, bool attribute)
{
    QString buffer;
    buffer.reserve(text.size());
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    while (p < end) {
        char32_t c = p->unicode();
        int units = 1;
        if (p->isHighSurrogate() && p + 1 < end && p[1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(p[0], p[1]);
            units = 2;
        } else if (p->isSurrogate()) {
            c = 0xFFFF; // lone half of a pair: not representable
        }
        switch (c) {
        case '&': buffer += QLatin1String("&amp;"); break;
        case '<': buffer += QLatin1String("&lt;"); break;
        case '>': buffer += QLatin1String("&gt;"); break;
        case '\r': buffer += QLatin1String("&#13;"); break;
        case '"':
            buffer += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\n':
            buffer += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        case '\t':
            buffer += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        default:
            if (!isXmlChar(c))
                buffer += QChar(QChar::ReplacementCharacter);
            else
                buffer.append(p, units);
        }
        p += units;
    }
    out += buffer.toUtf8();
}

// The attribute names one tag has been given so far: a strict parse refuses a
// tag that names an attribute twice. Few names are compared in place.
class TagNames {
public:
    explicit TagNames(size_t count) : m_many(count > 8)
    {
        if (m_many)
            m_set.reserve(qsizetype(count));
    }

    // Whether the name is new to the tag (and now taken).
    bool take(const QString& name)
    {
        if (m_many) {
            const qsizetype before = m_set.size();
            m_set.insert(name);
            return m_set.size() != before;
        }
        for (const QString* taken : m_few) {
            if (*taken == name)
                return false;
        }
        m_few.push_back(&name);
        return true;
    }

private:
    bool m_many;
    std::vector<const QString*> m_few;
    QSet<QString> m_set;
};

// "xmlns" for the default namespace, else "xmlns:prefix".
QString declarationName(const xmlChar* prefix)
{
    return prefix ? QStringLiteral("xmlns:") + fromXmlChars(prefix) : QStringLiteral("xmlns");
}

// An attribute value or namespace name as the parser hands it over: without
// entity substitution a literal '&' comes as "&#38;".
QString attributeText(const char* text, qsizetype length)
{
    if (!std::memchr(text, '&', size_t(length)))
        return textFromUtf8(text, length);
    QByteArray value(text, length);
    value.replace("&#38;", "&");
    return textFromUtf8(value);
}

QString attributeText(const xmlChar* text)
{
    const char* c = reinterpret_cast<const char*>(text);
    return attributeText(c, qsizetype(std::strlen(c)));
}

} // namespace

// Copies libxml2's tree into ours, in the document's arena: adjacent text is
// merged and entity references are resolved within the budget. Used for
// documents with a DOCTYPE, whose entities only libxml2's tree resolves.
class XmlTreeBuilder {
public:
    explicit XmlTreeBuilder(std::pmr::memory_resource* arena) : m_arena(arena) {}

    std::unique_ptr<XmlDocument> build(const xmlNode* root)
    {
        std::unique_ptr<XmlDocument> document(new XmlDocument);
        document->m_root.reset(copyElement(root));
        return document;
    }

    bool budgetExceeded() const { return m_budgetExceeded; }
    bool externalEntitySkipped() const { return m_externalSkipped; }

private:
    template <typename T, typename... Args>
    T* make(Args&&... args)
    {
        void* memory = m_arena->allocate(sizeof(T), alignof(T));
        T* node = new (memory) T(std::forward<Args>(args)...);
        node->m_inArena = true;
        return node;
    }

    XmlElement* copyElement(const xmlNode* node)
    {
        XmlElement* element = make<XmlElement>(qualifiedName(node->ns, node->name), m_arena);
        for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
            if (ns->href)
                element->m_namespaces.push_back({declarationName(ns->prefix), attributeText(ns->href)});
        }
        size_t attributes = 0;
        for (const xmlAttr* a = node->properties; a; a = a->next)
            ++attributes;
        if (attributes) {
            element->m_attributes.reserve(attributes);
            for (const xmlAttr* a = node->properties; a; a = a->next)
                element->m_attributes.push_back({qualifiedName(a->ns, a->name), attributeValue(a)});
        }
        size_t children = 0;
        for (const xmlNode* child = node->children; child; child = child->next)
            ++children;
        if (!children)
            return element;
        element->m_children.reserve(children);

        QString pending;
        const xmlChar* single = nullptr; // text seen but not yet converted
        auto flush = [&] {
            if (single) {
                pending = textOf(single);
                single = nullptr;
            }
            if (!pending.isEmpty())
                element->appendChild(XmlNodePtr(make<XmlText>(std::move(pending))));
            pending = QString();
        };
        for (const xmlNode* child = node->children; child; child = child->next) {
            switch (child->type) {
            case XML_ELEMENT_NODE:
                flush();
                element->appendChild(XmlNodePtr(copyElement(child)));
                break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (!child->content)
                    break;
                if (!single && pending.isEmpty()) {
                    single = child->content;
                } else {
                    if (single) {
                        pending = textOf(single);
                        single = nullptr;
                    }
                    pending += fromXmlChars(child->content);
                }
                break;
            case XML_ENTITY_REF_NODE:
                if (single) {
                    pending = textOf(single);
                    single = nullptr;
                }
                appendEntity(pending, child, 0);
                break;
            default: // comments, processing instructions
                break;
            }
        }
        flush();
        return element;
    }

    QString textOf(const xmlChar* content)
    {
        const char* c = reinterpret_cast<const char*>(content);
        return m_strings.text(c, std::strlen(c));
    }

    const QString& qualifiedName(const xmlNs* ns, const xmlChar* local)
    {
        return m_strings.qualifiedName(ns ? ns->prefix : nullptr, local);
    }

    QString attributeValue(const xmlAttr* a)
    {
        const xmlNode* first = a->children;
        if (first && !first->next && first->type == XML_TEXT_NODE && first->content)
            return fromXmlChars(first->content);
        QString value;
        for (const xmlNode* n = first; n; n = n->next) {
            if (n->type == XML_TEXT_NODE && n->content)
                value += fromXmlChars(n->content);
            else if (n->type == XML_ENTITY_REF_NODE)
                appendEntity(value, n, 0);
        }
        return value.isNull() ? QStringLiteral("") : value;
    }

    void appendEntity(QString& out, const xmlNode* ref, int depth)
    {
        // A reference node points at its declaration through `children`.
        const xmlNode* declaration = ref->children;
        if (!declaration || declaration->type != XML_ENTITY_DECL)
            return;
        const auto* entity = reinterpret_cast<const xmlEntity*>(declaration);
        if (entity->etype != XML_INTERNAL_GENERAL_ENTITY && entity->etype != XML_INTERNAL_PREDEFINED_ENTITY) {
            m_externalSkipped = true;
            return;
        }
        if (depth >= kEntityDepth) {
            m_budgetExceeded = true;
            return;
        }
        if (entity->children) {
            appendEntityContent(out, entity->children, depth + 1);
        } else if (entity->content && !std::strpbrk(reinterpret_cast<const char*>(entity->content), "<&")) {
            spend(out, fromXmlChars(entity->content));
        }
    }

    void appendEntityContent(QString& out, const xmlNode* first, int depth)
    {
        for (const xmlNode* n = first; n && !m_budgetExceeded; n = n->next) {
            switch (n->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (n->content)
                    spend(out, fromXmlChars(n->content));
                break;
            case XML_ENTITY_REF_NODE:
                appendEntity(out, n, depth);
                break;
            case XML_ELEMENT_NODE:
                appendEntityContent(out, n->children, depth + 1);
                break;
            default:
                break;
            }
        }
    }

    void spend(QString& out, const QString& text)
    {
        if (text.size() > m_budget) {
            m_budgetExceeded = true;
            m_budget = 0;
            return;
        }
        m_budget -= text.size();
        out += text;
    }

    std::pmr::memory_resource* m_arena;
    SharedStrings m_strings;
    qsizetype m_budget = kEntityBudget;
    bool m_budgetExceeded = false;
    bool m_externalSkipped = false;
};

// Builds our tree straight from the parser's events, in the document's arena,
// without libxml2 building a tree of its own first. Only for documents without a
// DOCTYPE: there are no entities to resolve but the predefined ones and character
// references, which the parser resolves itself.
class XmlStreamBuilder {
public:
    explicit XmlStreamBuilder(std::pmr::memory_resource* arena) : m_arena(arena) {}

    void startElement(const xmlChar* localname, const xmlChar* prefix, int namespaceCount, const xmlChar** namespaces,
                      int attributeCount, const xmlChar** attributes)
    {
        if (m_depth == 0 && m_root)
            return; // nothing after the root element
        flushText();
        auto* element = new (m_arena->allocate(sizeof(XmlElement), alignof(XmlElement)))
            XmlElement(m_strings.qualifiedName(prefix, localname), m_arena);
        element->m_inArena = true;
        if (namespaceCount > 0) {
            element->m_namespaces.reserve(size_t(namespaceCount));
            // Two pointers per declaration: prefix (null for the default namespace), namespace name.
            for (int i = 0; i < namespaceCount; ++i) {
                if (const xmlChar* uri = namespaces[2 * i + 1])
                    element->m_namespaces.push_back({declarationName(namespaces[2 * i]), attributeText(uri)});
            }
        }
        if (attributeCount > 0) {
            element->m_attributes.reserve(size_t(attributeCount));
            // Five pointers per attribute: local name, prefix, URI, value, end of value.
            for (int i = 0; i < attributeCount; ++i) {
                const xmlChar** a = attributes + 5 * i;
                element->m_attributes.push_back({m_strings.qualifiedName(a[1], a[0]), attributeValue(a[3], a[4])});
            }
        }
        if (m_depth == 0) {
            m_root = element;
        } else {
            element->m_parent = m_open[m_depth - 1].element;
            m_open[m_depth - 1].children.emplace_back(element);
        }
        if (m_open.size() <= m_depth)
            m_open.emplace_back();
        m_open[m_depth].element = element;
        m_open[m_depth].localname = localname;
        m_open[m_depth].prefix = prefix;
        m_open[m_depth].children.clear();
        ++m_depth;
    }

    // Closes what the end tag closes by the tidy rule (EndTagRule).
    void endElement(const xmlChar* localname, const xmlChar* prefix, EndTagRule& rule)
    {
        size_t i = m_depth;
        auto nextOpen = [&](const xmlChar*& openPrefix, const xmlChar*& openLocal, bool& outermost) {
            if (i == 0)
                return false;
            --i;
            openPrefix = m_open[i].prefix;
            openLocal = m_open[i].localname;
            outermost = i == 0;
            return true;
        };
        const size_t closing = rule.elementsClosed(localname, prefix, nextOpen);
        if (closing == 0)
            return;
        flushText();
        for (size_t n = 0; n < closing; ++n)
            close(m_open[--m_depth]);
    }

    void characters(const xmlChar* text, int length)
    {
        if (m_depth > 0 && length > 0)
            m_text.append(reinterpret_cast<const char*>(text), size_t(length));
    }

    // Closes what a truncated document left open; the caller owns the root.
    XmlElement* finish()
    {
        flushText();
        while (m_depth > 0)
            close(m_open[--m_depth]);
        return std::exchange(m_root, nullptr);
    }

    ~XmlStreamBuilder()
    {
        XmlNodeDeleter()(finish());
    }

private:
    struct Open {
        XmlElement* element = nullptr;
        const xmlChar* localname = nullptr; // the parser's interned names of the start tag
        const xmlChar* prefix = nullptr;
        std::vector<XmlNodePtr> children; // kept between uses for its capacity
    };

    void flushText()
    {
        if (m_text.empty() || m_depth == 0)
            return;
        auto* text = new (m_arena->allocate(sizeof(XmlText), alignof(XmlText)))
            XmlText(m_strings.text(m_text.data(), m_text.size()));
        text->m_inArena = true;
        text->m_parent = m_open[m_depth - 1].element;
        m_open[m_depth - 1].children.emplace_back(text);
        m_text.clear();
    }

    static void close(Open& open)
    {
        auto& children = open.element->m_children;
        children.reserve(open.children.size());
        for (XmlNodePtr& child : open.children)
            children.push_back(std::move(child));
        open.children.clear();
    }

    static QString attributeValue(const xmlChar* begin, const xmlChar* end)
    {
        return attributeText(reinterpret_cast<const char*>(begin), qsizetype(end - begin));
    }

    std::pmr::memory_resource* m_arena;
    SharedStrings m_strings;
    std::vector<Open> m_open;
    size_t m_depth = 0;
    std::string m_text;
    XmlElement* m_root = nullptr;
};

void XmlNodeDeleter::operator()(XmlNode* node) const
{
    if (!node)
        return;
    if (node->m_inArena)
        node->~XmlNode();
    else
        delete node;
}

QString XmlNode::stringValue() const
{
    if (m_kind == Kind::Text) {
        const QString& text = static_cast<const XmlText*>(this)->text();
        return text.isNull() ? QStringLiteral("") : text;
    }
    const auto* self = static_cast<const XmlElement*>(this);
    // Most elements hold one run of text: share it instead of copying.
    if (self->m_children.size() == 1 && !self->m_children.front()->isElement())
        return self->m_children.front()->stringValue();
    QString out = QStringLiteral("");
    self->appendStringValue(out);
    return out;
}

void XmlElement::appendStringValue(QString& out) const
{
    for (const auto& child : m_children) {
        if (const XmlElement* e = child->element())
            e->appendStringValue(out);
        else
            out += static_cast<const XmlText*>(child.get())->text();
    }
}

const QString* XmlElement::attribute(QStringView name) const
{
    for (const XmlAttribute& a : m_attributes) {
        if (a.name == name)
            return &a.value;
    }
    return nullptr;
}

std::vector<const XmlElement*> XmlElement::childElements() const
{
    std::vector<const XmlElement*> out;
    for (const auto& child : m_children) {
        if (const XmlElement* e = child->element())
            out.push_back(e);
    }
    return out;
}

const XmlElement* XmlElement::firstChildElement(QStringView name) const
{
    for (const auto& child : m_children) {
        const XmlElement* e = child->element();
        if (e && e->name() == name)
            return e;
    }
    return nullptr;
}

void XmlElement::setAttribute(const QString& name, const QString& value)
{
    for (XmlAttribute& a : m_attributes) {
        if (a.name == name) {
            a.value = value;
            return;
        }
    }
    m_attributes.push_back({name, value});
}

XmlElement& XmlElement::appendElement(const QString& name)
{
    return *appendChild(XmlNodePtr(new XmlElement(name))).element();
}

void XmlElement::appendText(const QString& text)
{
    appendChild(XmlNodePtr(new XmlText(text)));
}

XmlNode& XmlElement::appendChild(std::unique_ptr<XmlNode> child)
{
    return appendChild(XmlNodePtr(child.release()));
}

XmlNode& XmlElement::appendChild(XmlNodePtr child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return *m_children.back();
}

void XmlElement::writeTo(QByteArray& out) const
{
    const QByteArray name = m_name.toUtf8();
    out += '<';
    out += name;
    // A tidy parse keeps a repeated attribute, and a built tree may declare a
    // namespace as an attribute too: the first of a name is written.
    TagNames taken(m_namespaces.size() + m_attributes.size());
    auto writeAttribute = [&](const XmlAttribute& a) {
        if (!taken.take(a.name))
            return;
        out += ' ';
        out += a.name.toUtf8();
        out += "=\"";
        appendEscaped(out, a.value, true);
        out += '"';
    };
    for (const XmlAttribute& declaration : m_namespaces)
        writeAttribute(declaration);
    for (const XmlAttribute& a : m_attributes)
        writeAttribute(a);
    if (m_children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const auto& child : m_children) {
        if (const XmlElement* e = child->element())
            e->writeTo(out);
        else
            appendEscaped(out, static_cast<const XmlText*>(child.get())->text(), false);
    }
    out += "</";
    out += name;
    out += '>';
}

QByteArray XmlElement::toXml() const
{
    QByteArray out;
    writeTo(out);
    return out;
}

XmlDocument::XmlDocument(std::unique_ptr<XmlElement> root) : m_root(root.release()) {}

XmlDocument::~XmlDocument() = default;

QByteArray XmlDocument::toXml() const
{
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (m_root)
        m_root->writeTo(out);
    return out;
}

namespace {

XmlStreamBuilder* builderOf(void* context)
{
    auto* state = static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    return state ? state->builder : nullptr;
}

void onStartElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int namespaceCount,
                    const xmlChar** namespaces, int attributeCount, int, const xmlChar** attributes)
{
    if (XmlStreamBuilder* builder = builderOf(context))
        builder->startElement(localname, prefix, namespaceCount, namespaces, attributeCount, attributes);
}

void onEndElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar*)
{
    auto* state = static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    if (state && state->builder)
        state->builder->endElement(localname, prefix, state->endTags);
}

// The same rule on libxml2's own tree, whose open elements may no longer be
// the parser's after a repair.
void onTreeEndElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* state = static_cast<ParseState*>(ctxt->_private);
    if (!state) {
        xmlSAX2EndElementNs(context, localname, prefix, uri);
        return;
    }
    const xmlNode* n = ctxt->node;
    auto nextOpen = [&](const xmlChar*& openPrefix, const xmlChar*& openLocal, bool& outermost) {
        if (!n || n->type != XML_ELEMENT_NODE)
            return false;
        openPrefix = n->ns ? n->ns->prefix : nullptr;
        openLocal = n->name;
        outermost = !n->parent || n->parent->type != XML_ELEMENT_NODE;
        n = n->parent;
        return true;
    };
    const size_t closing = state->endTags.elementsClosed(localname, prefix, nextOpen);
    for (size_t i = 0; i < closing; ++i)
        xmlSAX2EndElementNs(context, localname, prefix, uri);
}

void onCharacters(void* context, const xmlChar* text, int length)
{
    if (XmlStreamBuilder* builder = builderOf(context))
        builder->characters(text, length);
}

// A DOCTYPE may declare entities and attribute defaults: hand the document to the
// tree path, which resolves them within bounds.
void onDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    if (auto* state = static_cast<ParseState*>(ctxt->_private))
        state->sawDoctype = true;
    xmlStopParser(ctxt);
}

// A reference the parser cannot resolve leaves nothing (a tidy parse has kept
// undeclared names as text beforehand).
void onReference(void*, const xmlChar*) {}

struct Outcome {
    std::unique_ptr<XmlDocument> document;
    QString error;
};

void ignoreValidityMessage(void*, const char*, ...);

xmlParserCtxtPtr newContext(ParseState& state, XmlDocument::Mode mode)
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    // Errors come to us, not to standard error; sax->serror is honoured because
    // xmlNewParserCtxt makes a SAX2 handler block.
    state.strict = mode == XmlDocument::Mode::Strict;
    ctxt->_private = &state;
    ctxt->sax->serror = collectError;
    ctxt->sax->error = nullptr;
    ctxt->sax->warning = nullptr;
    ctxt->vctxt.error = ignoreValidityMessage;
    ctxt->vctxt.warning = ignoreValidityMessage;
    return ctxt;
}

int optionsFor(XmlDocument::Mode mode)
{
    // Deliberately absent: XML_PARSE_NOENT (entity substitution), XML_PARSE_DTDLOAD,
    // XML_PARSE_DTDATTR, XML_PARSE_DTDVALID, XML_PARSE_XINCLUDE and XML_PARSE_HUGE.
    int options = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOXINCNODE;
    if (mode == XmlDocument::Mode::Tidy)
        options |= XML_PARSE_RECOVER;
    return options;
}

bool isNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The names of the general entities a document declares inside itself
// ("<!ENTITY name ..."; parameter entities, "<!ENTITY % name", are not
// referred to from content). Entities of an external DTD are never loaded.
std::unordered_set<std::string_view> declaredEntityNames(const char* begin, const char* end)
{
    std::unordered_set<std::string_view> names;
    for (const char* p = begin; p < end;) {
        const char* found = static_cast<const char*>(memmem(p, size_t(end - p), "<!ENTITY", 8));
        if (!found)
            break;
        p = found + 8;
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        const char* name = p;
        if (p < end && isNameStart(static_cast<unsigned char>(*p)))
            ++p;
        while (p > name && p < end && isNameChar(static_cast<unsigned char>(*p)))
            ++p;
        if (p > name)
            names.emplace(name, size_t(p - name));
    }
    return names;
}

// Whether the "&" at `p` starts a reference the parser can resolve: "&#123;",
// "&#x1F;", one of XML's five names, or a name in `declared`.
bool startsReference(const char* p, const char* end, const std::unordered_set<std::string_view>& declared)
{
    const char* q = p + 1;
    if (q < end && *q == '#') {
        ++q;
        const bool hex = q < end && *q == 'x';
        if (hex)
            ++q;
        auto isDigit = [hex](char c) {
            return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        };
        const char* digits = q;
        while (q < end && isDigit(*q))
            ++q;
        return q > digits && q < end && *q == ';';
    }
    if (q >= end || !isNameStart(static_cast<unsigned char>(*q)))
        return false;
    const char* name = q;
    while (q < end && isNameChar(static_cast<unsigned char>(*q)))
        ++q;
    if (q >= end || *q != ';')
        return false;
    const std::string_view written(name, size_t(q - name));
    return written == "amp" || written == "lt" || written == "gt" || written == "quot" || written == "apos"
        || declared.count(written) != 0;
}

// Whether the "<" at `p` can start markup: a tag, an end tag, "<!" or "<?".
bool startsMarkup(const char* p, const char* end)
{
    const char* q = p + 1;
    return q < end && (isNameStart(static_cast<unsigned char>(*q)) || *q == '/' || *q == '!' || *q == '?');
}

// The tidy repair of an "&" that starts no reference ("Fish & Chips", a query
// string "?a=1&b=2", an HTML name such as "&eacute;" that nothing declares) and
// of a "<" that starts no markup ("1 < 2"): each stands for itself, so that the
// text keeps what was written (a feed's HTML text is decoded later). The
// parser's own recovery would drop the "&" with the name after it, and the "<".
// CDATA sections are character data already and stay as they are. Only for
// encodings in which these are single bytes (not UTF-16/32).
QByteArray escapeStrayMarkupCharacters(const QByteArray& bytes)
{
    if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0' || bytes.startsWith("\xFE\xFF")
                              || bytes.startsWith("\xFF\xFE")))
        return bytes;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    const std::unordered_set<std::string_view> declared = declaredEntityNames(begin, end);
    QByteArray out;
    bool repaired = false;
    const char* copied = begin;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '<' && end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
            const char* close = static_cast<const char*>(memmem(p + 9, size_t(end - p - 9), "]]>", 3));
            if (!close)
                break;
            p = close + 2;
            continue;
        }
        const char* replacement = nullptr;
        if (*p == '&' && !startsReference(p, end, declared))
            replacement = "&amp;";
        else if (*p == '<' && !startsMarkup(p, end))
            replacement = "&lt;";
        if (!replacement)
            continue;
        if (!repaired)
            out.reserve(bytes.size() + 64);
        repaired = true;
        out.append(copied, p - copied);
        out.append(replacement);
        copied = p + 1;
    }
    if (!repaired)
        return bytes;
    out.append(copied, end - copied);
    return out;
}

// The most attributes (namespace declarations included) that one tag in
// `markup` holds, counted the way the parser reads a tag: it stops at a
// malformed attribute or at a "<" inside a value. Counting ends once past
// `limit`. Comments, CDATA sections and processing instructions hold no tags;
// entity values of a DTD are read, because their tags are parsed where the
// entity is used. `markup` is UTF-8 (or any encoding that writes ASCII as is).
int mostAttributesInATag(const char* p, const char* end, int limit)
{
    auto startsWith = [&](std::string_view what) {
        return size_t(end - p) >= what.size() && std::memcmp(p, what.data(), what.size()) == 0;
    };
    auto skipPast = [&](std::string_view what) {
        const void* found = memmem(p, size_t(end - p), what.data(), what.size());
        p = found ? static_cast<const char*>(found) + what.size() : end;
    };
    auto skipSpace = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    };
    auto skipName = [&] {
        while (p < end && isNameChar(static_cast<unsigned char>(*p)))
            ++p;
    };
    int most = 0;
    while (p < end && most <= limit) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        ++p;
        if (startsWith("!--")) {
            skipPast("-->");
            continue;
        }
        if (startsWith("![CDATA[")) {
            skipPast("]]>");
            continue;
        }
        if (startsWith("?")) {
            skipPast("?>");
            continue;
        }
        if (p >= end || !isNameStart(static_cast<unsigned char>(*p)))
            continue;
        skipName();
        int count = 0;
        for (;;) {
            skipSpace();
            if (p >= end || !isNameStart(static_cast<unsigned char>(*p)))
                break;
            skipName();
            skipSpace();
            if (p >= end || *p != '=')
                break;
            ++p;
            skipSpace();
            if (p >= end || (*p != '"' && *p != '\''))
                break;
            const char quote = *p++;
            while (p < end && *p != quote && *p != '<')
                ++p;
            ++count;
            if (p >= end || *p == '<')
                break;
            ++p;
        }
        most = std::max(most, count);
    }
    return most;
}

int mostAttributesInATag(const QByteArray& markup, int limit)
{
    return mostAttributesInATag(markup.constData(), markup.constData() + markup.size(), limit);
}

// The encoding named in an XML declaration written in ASCII, or empty; `end`
// is set past the declaration.
QByteArray declaredEncoding(const QByteArray& bytes, qsizetype* end)
{
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    *end = start;
    if (bytes.mid(start, 5) != "<?xml")
        return {};
    const qsizetype close = bytes.indexOf("?>", start);
    if (close < 0)
        return {};
    *end = close + 2;
    const QByteArray declaration = bytes.mid(start, close - start);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    at += 8;
    while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '=' || declaration[at] == '\t'))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const qsizetype valueEnd = declaration.indexOf(declaration[at], at + 1);
    return valueEnd < 0 ? QByteArray() : declaration.mid(at + 1, valueEnd - at - 1);
}

// `bytes` decoded to UTF-8 with `handler` (which this closes); what cannot be
// decoded ends the text, as it ends the parse.
QByteArray decodeToUtf8(xmlCharEncodingHandlerPtr handler, const char* bytes, qsizetype length)
{
    QByteArray out;
    xmlBufferPtr in = xmlBufferCreate();
    xmlBufferPtr decoded = xmlBufferCreate();
    if (in && decoded && xmlBufferAdd(in, reinterpret_cast<const xmlChar*>(bytes), int(length)) == 0) {
        while (xmlBufferLength(in) > 0) {
            const int before = xmlBufferLength(in);
            if (xmlCharEncInFunc(handler, decoded, in) < 0 || xmlBufferLength(in) == before)
                break;
        }
        out = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(decoded)), xmlBufferLength(decoded));
    }
    xmlBufferFree(in);
    xmlBufferFree(decoded);
    xmlCharEncCloseFunc(handler);
    return out;
}

// The document's text as UTF-8, decoded the way the parser will decode it (a
// byte-order mark or the first bytes, else the declared encoding), for checks
// that must see the markup the parser sees whatever the encoding: UTF-16,
// UTF-7 or EBCDIC write "<" and "=" in other bytes. UTF-8 comes back as it is.
QByteArray markupAsUtf8(const QByteArray& bytes)
{
    const auto* first = reinterpret_cast<const unsigned char*>(bytes.constData());
    const xmlCharEncoding detected = xmlDetectCharEncoding(first, int(std::min<qsizetype>(bytes.size(), 4)));
    if (detected != XML_CHAR_ENCODING_NONE && detected != XML_CHAR_ENCODING_UTF8) {
        xmlCharEncodingHandlerPtr handler = xmlGetCharEncodingHandler(detected);
        return handler ? decodeToUtf8(handler, bytes.constData(), bytes.size()) : bytes;
    }
    // The parser reads the declaration as UTF-8 and takes the encoding it
    // names from there on; a UTF-16 label on such bytes is an error it ignores.
    qsizetype declarationEnd = 0;
    const QByteArray name = declaredEncoding(bytes, &declarationEnd).toUpper();
    if (name.isEmpty() || name == "UTF-8" || name == "UTF8" || name == "UTF-16" || name == "UTF16")
        return bytes;
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name.constData());
    if (!handler)
        return bytes; // the parser refuses an encoding it does not know
    return bytes.left(declarationEnd)
        + decodeToUtf8(handler, bytes.constData() + declarationEnd, bytes.size() - declarationEnd);
}

// Refuses the document on the DTD path: an element would get more attributes than allowed.
void refuseForAttributes(xmlParserCtxtPtr ctxt)
{
    if (auto* state = static_cast<ParseState*>(ctxt->_private))
        state->tooManyAttributes = true;
    xmlStopParser(ctxt);
}

// An entity's tags are parsed where the entity is used, from its replacement
// text (in which "&#60;" has become "<"): they are held to the same bound.
void onEntityDeclaration(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                         const xmlChar* systemId, xmlChar* content)
{
    if (content) {
        const char* text = reinterpret_cast<const char*>(content);
        if (mostAttributesInATag(text, text + std::strlen(text), kMostAttributes) > kMostAttributes) {
            refuseForAttributes(static_cast<xmlParserCtxtPtr>(context));
            return;
        }
    }
    xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

// Attribute declarations serve validation, which never runs here; libxml2's
// own record of them checks each ID attribute against all the others of its
// element, and a default would be added to every element that could take it.
// They are only counted, against the same bound per element.
void onAttributeDeclaration(void* context, const xmlChar* element, const xmlChar*, int, int, const xmlChar*,
                            xmlEnumerationPtr values)
{
    xmlFreeEnumeration(values);
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* state = static_cast<ParseState*>(ctxt->_private);
    if (!state || !element)
        return;
    if (++state->declaredAttributes[QByteArray(reinterpret_cast<const char*>(element))] > kMostAttributes)
        refuseForAttributes(ctxt);
}

// After the internal subset: attribute defaults are never applied to our tree
// (no XML_PARSE_DTDATTR), but the parser would still add each default to
// every element of its type and compare it with all others: drop them.
void onTreeExternalSubset(void* context, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
{
    xmlSAX2ExternalSubset(context, name, externalId, systemId); // loads nothing: no DTD is ever asked for
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    if (ctxt->attsDefault) {
        xmlHashFree(ctxt->attsDefault, xmlHashDefaultDeallocator);
        ctxt->attsDefault = nullptr;
    }
}

// Validity messages (a DTD's redefinitions, say) would go to standard error;
// nothing here validates.
void ignoreValidityMessage(void*, const char*, ...) {}

QString tooManyAttributesReason()
{
    qWarning("XML document: an element has more than %d attributes; the document is refused", kMostAttributes);
    return QStringLiteral("an element has more than %1 attributes").arg(kMostAttributes);
}

QString reason(const ErrorLog& log, const char* fallback)
{
    return log.first.isEmpty() ? QString::fromLatin1(fallback) : log.first;
}

} // namespace

std::unique_ptr<XmlDocument> XmlDocument::parseStreaming(const QByteArray& bytes, Mode mode, QString* error,
                                                         bool* sawDoctype)
{
    ParseState state;
    xmlParserCtxtPtr ctxt = newContext(state, mode);
    if (!ctxt) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    ctxt->sax->startElementNs = onStartElement;
    ctxt->sax->endElementNs = onEndElement;
    ctxt->sax->characters = onCharacters;
    ctxt->sax->ignorableWhitespace = onCharacters;
    ctxt->sax->cdataBlock = onCharacters;
    ctxt->sax->reference = onReference;
    ctxt->sax->internalSubset = onDoctype;
    ctxt->sax->externalSubset = nullptr;
    ctxt->sax->comment = nullptr;
    ctxt->sax->processingInstruction = nullptr;

    // Roughly what the tree needs, so that the arena grows a few times at most.
    auto arena = std::make_unique<std::pmr::monotonic_buffer_resource>(size_t(bytes.size()) + 4096);
    XmlNodePtr root;
    {
        XmlStreamBuilder builder(arena.get());
        state.builder = &builder;
        xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, nullptr, optionsFor(mode));
        state.builder = nullptr;
        xmlFreeDoc(doc); // holds no elements, only what the parser keeps about the document
        root.reset(builder.finish());
    }
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);

    *sawDoctype = state.sawDoctype;
    if (state.sawDoctype)
        return nullptr;
    if (mode == Mode::Strict && !wellFormed) {
        *error = reason(state.log, "not well-formed");
        return nullptr;
    }
    if (!root) {
        *error = reason(state.log, "not an XML document");
        return nullptr;
    }
    std::unique_ptr<XmlDocument> document(new XmlDocument);
    document->m_arena = std::move(arena);
    document->m_root.reset(static_cast<XmlElement*>(root.release()));
    *error = state.log.count ? state.log.first : QString();
    return document;
}

std::unique_ptr<XmlDocument> XmlDocument::parseThroughTree(const QByteArray& bytes, Mode mode, QString* error)
{
    ParseState state;
    xmlParserCtxtPtr ctxt = newContext(state, mode);
    if (!ctxt) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    ctxt->sax->endElementNs = onTreeEndElement;
    ctxt->sax->entityDecl = onEntityDeclaration;
    ctxt->sax->attributeDecl = onAttributeDeclaration;
    ctxt->sax->externalSubset = onTreeExternalSubset;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, nullptr, optionsFor(mode));
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);

    if (state.tooManyAttributes) {
        xmlFreeDoc(doc);
        *error = tooManyAttributesReason();
        return nullptr;
    }
    if (!doc) {
        *error = reason(state.log, "not an XML document");
        return nullptr;
    }
    if (mode == Mode::Strict && !wellFormed) {
        xmlFreeDoc(doc);
        *error = reason(state.log, "not well-formed");
        return nullptr;
    }
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) {
        xmlFreeDoc(doc);
        *error = reason(state.log, "no root element");
        return nullptr;
    }

    auto arena = std::make_unique<std::pmr::monotonic_buffer_resource>(size_t(bytes.size()) + 4096);
    XmlTreeBuilder copier(arena.get());
    auto document = copier.build(root);
    document->m_arena = std::move(arena);
    xmlFreeDoc(doc);

    if (copier.budgetExceeded()) {
        qWarning("XML document: entity expansion over budget, the rest left out");
        *error = QStringLiteral("entity expansion over budget");
    } else if (copier.externalEntitySkipped()) {
        *error = QStringLiteral("external entity not loaded");
    } else {
        *error = state.log.count ? state.log.first : QString();
    }
    return document;
}

std::unique_ptr<XmlDocument> XmlDocument::parse(const QByteArray& bytes, Mode mode, QString* error)
{
    QString reasonText;
    std::unique_ptr<XmlDocument> document;
    if (bytes.isEmpty()) {
        reasonText = QStringLiteral("empty document");
    } else if (bytes.size() > INT_MAX) {
        reasonText = QStringLiteral("document too large");
    } else {
        initialiseLibxml();
        const QByteArray input = mode == Mode::Tidy ? escapeStrayMarkupCharacters(bytes) : bytes;
        // Most documents go straight from the parser's events into our tree; one
        // with a DOCTYPE goes through libxml2's tree, which resolves its entities.
        bool sawDoctype = false;
        if (input.size() > INT_MAX) {
            reasonText = QStringLiteral("document too large");
        } else if (mostAttributesInATag(markupAsUtf8(input), kMostAttributes) > kMostAttributes) {
            // Before the parser, whose check for repeated attributes is quadratic.
            reasonText = tooManyAttributesReason();
        } else {
            document = parseStreaming(input, mode, &reasonText, &sawDoctype);
            if (sawDoctype)
                document = parseThroughTree(input, mode, &reasonText);
        }
    }
    if (error)
        *error = reasonText;
    return document;
}

} // namespace pw
