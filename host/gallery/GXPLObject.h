#pragma once
// GXPLObject: the common part of the gallery's channels, albums and photos: an
// identity that names the object's folder or file, a title, a description and
// the check box of the gallery tables. Owned by its parent's list (the store
// owns the channels).
//
// Threading: every field is atomic; a reader on any thread sees a whole value.

#include "pictrove/GXProperty.h"
#include "platform/XmlDocument.h"

#include <QString>

#include <atomic>
#include <memory>

class GXPLObject {
public:
    virtual ~GXPLObject() = default;

    GX_PROPERTY(QString, uuid, setUuid)
    GX_PROPERTY(QString, title, setTitle)
    GX_PROPERTY(QString, description, setDescription)

public:
    bool checked() const { return m_checked.load(); }
    void setChecked(bool checked) { m_checked.store(checked); }

    // The object's element in its index file; nullptr (skipped) for the base.
    virtual std::unique_ptr<pw::XmlElement> archiveToXML() const { return nullptr; }

    // Whether a string has the canonical 8-4-4-4-12 hexadecimal UUID form. The
    // index files are hand-editable and their ids become folder and file names,
    // so only ids of this form are ever used as names.
    static bool isUUIDForm(const QString& string);

protected:
    // The stored form of the check box: exactly "Y" is checked.
    static QString checkedString(bool checked) { return checked ? QStringLiteral("Y") : QStringLiteral("N"); }
    static bool checkedFromString(const QString* value) { return value && *value == QLatin1String("Y"); }
    // "<parentFolder>/<uuid><suffix>", the object's folder or file; empty when
    // the parent's folder is unknown (empty) or the uuid is not of UUID form.
    QString placeIn(const QString& parentFolder, const QString& suffix = QString()) const;
    // The attribute's value; a null string when it is missing.
    static QString attributeValue(const pw::XmlElement& element, const char* name);

    std::atomic<bool> m_checked{false};
};
