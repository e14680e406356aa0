/*
 * Turns lists of gallery objects into XML bytes and back. The header's data() makes a root, adds
 * an element per object and serialises it; read() walks the root that readDocument() hands over.
 * Making the bytes and writing them are separate calls, so the caller's list lock has to span
 * both.
 */
#include "gallery/GXPLIndexFile.h"

#include "gxaddon/GXLog.h"
#include "platform/AtomicFile.h"

#include <QFile>

QString GXPLIndexFile::path(const QString& folder, const char* fileName)
{
    return folder + u'/' + QString::fromLatin1(fileName);
}

std::unique_ptr<pw::XmlElement> GXPLIndexFile::makeRoot(const char* rootName)
{
    return std::make_unique<pw::XmlElement>(QString::fromLatin1(rootName));
}

void GXPLIndexFile::appendElement(pw::XmlElement& root, const GXPLObject* object)
{
    // The base class archives to nullptr, so such an object adds nothing to the root.
    if (std::unique_ptr<pw::XmlElement> element = object ? object->archiveToXML() : nullptr)
        root.appendChild(std::unique_ptr<pw::XmlNode>(element.release()));
}

QByteArray GXPLIndexFile::toXml(std::unique_ptr<pw::XmlElement> root)
{
    return pw::XmlDocument(std::move(root)).toXml();
}

bool GXPLIndexFile::write(const QString& file, const QByteArray& data)
{
    QString error;
    if (!pw::writeFileAtomically(file, data, &error)) {
        GXLOG("cannot write %@: %@", file, error);
        return false;
    }
    return true;
}

std::unique_ptr<pw::XmlDocument> GXPLIndexFile::readDocument(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return nullptr;
    QString error;
    std::unique_ptr<pw::XmlDocument> document =
        pw::XmlDocument::parse(input.readAll(), pw::XmlDocument::Mode::Tidy, &error);
    // read() dereferences rootElement() unchecked, so a document without a root must fail here.
    if (!document || !document->rootElement()) {
        GXLOG("cannot read %@: %@", file, error);
        return nullptr;
    }
    return document;
}
