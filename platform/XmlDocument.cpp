#include "platform/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QHash>
#include <QtGlobal>

#include <climits>
#include <cstring>
#include <mutex>

namespace pw {

namespace {

// Characters that internal entity references may add to one document. Real
// feeds use a handful of short entities; nested expansion past this is an attack.
constexpr qsizetype kEntityBudget = qsizetype(1) << 20;
constexpr int kEntityDepth = 16;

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

// Parser errors arrive with the parser context as user data.
void collectError(void* userData, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    auto* log = ctxt ? static_cast<ErrorLog*>(ctxt->_private) : nullptr;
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
    return QString::fromUtf8(c, qsizetype(std::strlen(c)));
}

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

} // namespace

// Copies libxml2's tree into ours, in the document's arena: adjacent text is
// merged, entity references are resolved within the budget, and names and the
// whitespace between elements are shared rather than copied again and again.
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

    // Text of one node; short runs of whitespace (the indentation between
    // elements) are shared.
    QString textOf(const xmlChar* content)
    {
        const char* c = reinterpret_cast<const char*>(content);
        const size_t length = std::strlen(c);
        if (length <= 64 && std::strspn(c, " \t\r\n") == length) {
            const QByteArray key = QByteArray::fromRawData(c, qsizetype(length));
            auto it = m_whitespace.constFind(key);
            if (it != m_whitespace.constEnd())
                return it.value();
            QString text = QString::fromLatin1(c, qsizetype(length));
            m_whitespace.insert(QByteArray(c, qsizetype(length)), text);
            return text;
        }
        return QString::fromUtf8(c, qsizetype(length));
    }

    const QString& qualifiedName(const xmlNs* ns, const xmlChar* local)
    {
        // Names come from the parser's dictionary, so equal names share a pointer.
        const xmlChar* prefix = ns ? ns->prefix : nullptr;
        auto key = qMakePair(static_cast<const void*>(prefix), static_cast<const void*>(local));
        auto it = m_names.find(key);
        if (it == m_names.end()) {
            QString name = prefix ? fromXmlChars(prefix) + QLatin1Char(':') + fromXmlChars(local)
                                  : fromXmlChars(local);
            it = m_names.insert(key, name);
        }
        return it.value();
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
    QHash<QPair<const void*, const void*>, QString> m_names;
    QHash<QByteArray, QString> m_whitespace;
    qsizetype m_budget = kEntityBudget;
    bool m_budgetExceeded = false;
    bool m_externalSkipped = false;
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
    for (const XmlAttribute& a : m_attributes) {
        out += ' ';
        out += a.name.toUtf8();
        out += "=\"";
        appendEscaped(out, a.value, true);
        out += '"';
    }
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

std::unique_ptr<XmlDocument> XmlDocument::parse(const QByteArray& bytes, Mode mode, QString* error)
{
    auto fail = [error](const QString& reason) -> std::unique_ptr<XmlDocument> {
        if (error)
            *error = reason;
        return nullptr;
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("empty document"));
    if (bytes.size() > INT_MAX)
        return fail(QStringLiteral("document too large"));

    initialiseLibxml();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return fail(QStringLiteral("out of memory"));
    ErrorLog log;
    // Errors come to us, not to standard error; sax->serror is honoured once the
    // handler block is a SAX2 one, which xmlNewParserCtxt makes.
    ctxt->_private = &log;
    ctxt->sax->serror = collectError;
    ctxt->sax->error = nullptr;
    ctxt->sax->warning = nullptr;

    // Deliberately absent: XML_PARSE_NOENT (entity substitution), XML_PARSE_DTDLOAD,
    // XML_PARSE_DTDATTR, XML_PARSE_DTDVALID, XML_PARSE_XINCLUDE and XML_PARSE_HUGE.
    int options = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOXINCNODE;
    if (mode == Mode::Tidy)
        options |= XML_PARSE_RECOVER;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, nullptr, options);
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);

    auto reason = [&log](const char* fallback) {
        return log.first.isEmpty() ? QString::fromLatin1(fallback) : log.first;
    };
    if (!doc)
        return fail(reason("not an XML document"));
    if (mode == Mode::Strict && !wellFormed) {
        xmlFreeDoc(doc);
        return fail(reason("not well-formed"));
    }
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) {
        xmlFreeDoc(doc);
        return fail(reason("no root element"));
    }

    // Roughly what the tree needs, so that the arena grows a few times at most.
    auto arena = std::make_unique<std::pmr::monotonic_buffer_resource>(size_t(bytes.size()) / 2 + 4096);
    XmlTreeBuilder copier(arena.get());
    auto document = copier.build(root);
    document->m_arena = std::move(arena);
    xmlFreeDoc(doc);

    if (copier.budgetExceeded())
        qWarning("XML document: entity expansion over budget, the rest left out");
    if (error) {
        if (copier.budgetExceeded())
            *error = QStringLiteral("entity expansion over budget");
        else if (copier.externalEntitySkipped())
            *error = QStringLiteral("external entity not loaded");
        else
            *error = log.count ? log.first : QString();
    }
    return document;
}

} // namespace pw
