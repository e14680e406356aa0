#pragma once
// GXPLIndexFile: the index files of the gallery ("channels.xml", "albums.xml",
// "photos.xml"): a root element with one element per object, written
// atomically and read with the tidy parser. Stateless; the store, its channels
// and albums own the lists and their locks.
//
// Threading: callable from any thread. Callers make the data and write it
// under their list lock, so two saves reach the disk in the order of their copies.

#include "gallery/GXPLObject.h"
#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class GXPLIndexFile {
public:
    // The index file `fileName` in `folder`.
    static QString path(const QString& folder, const char* fileName);

    // The document: a `rootName` element with each object's element in order
    // (a nullptr, or an object without an element, is left out).
    template <class Object>
    static QByteArray data(const char* rootName, const std::vector<std::shared_ptr<Object>>& objects)
    {
        std::unique_ptr<pw::XmlElement> root = makeRoot(rootName);
        for (const std::shared_ptr<Object>& object : objects)
            appendElement(*root, object.get());
        return toXml(std::move(root));
    }

    // Writes the document atomically; false (logged) when that failed.
    static bool write(const QString& file, const QByteArray& data);

    // The objects that `fromElement` makes of the root's elements; an element it
    // refuses (nullptr, logged there) is skipped. nullopt when the file cannot
    // be opened, or (logged) cannot be parsed.
    template <class Object>
    static std::optional<std::vector<std::shared_ptr<Object>>>
    read(const QString& file, std::shared_ptr<Object> (*fromElement)(const pw::XmlElement&))
    {
        const std::unique_ptr<pw::XmlDocument> document = readDocument(file);
        if (!document)
            return std::nullopt;
        std::vector<std::shared_ptr<Object>> objects;
        for (const pw::XmlElement* element : document->rootElement()->childElements())
            if (std::shared_ptr<Object> object = fromElement(*element))
                objects.push_back(std::move(object));
        return objects;
    }

private:
    static std::unique_ptr<pw::XmlElement> makeRoot(const char* rootName);
    static void appendElement(pw::XmlElement& root, const GXPLObject* object);
    static QByteArray toXml(std::unique_ptr<pw::XmlElement> root);
    // A document with a root element; nullptr when there is none.
    static std::unique_ptr<pw::XmlDocument> readDocument(const QString& file);
};
