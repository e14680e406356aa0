#pragma once
// The reply documents of REST services as trees of dictionaries: an element
// becomes a dictionary that holds each attribute under its name with "_" in
// front, its own text under "$" (left out when it is only white space) and
// each child element under the child's name, as an array where that name
// occurs more than once and as a dictionary where it occurs once. Key paths
// ("photos.photo", "photo.visibility._ispublic") reach into such a tree.
//
// Stateless; any thread.

#include "platform/Value.h"
#include "platform/XmlDocument.h"

#include <QStringView>

class PTReplyTree {
public:
    static pw::Value fromElement(const pw::XmlElement& element);

    // The value at a path of keys separated by "."; Null when a step is
    // missing or does not lead into a dictionary.
    static const pw::Value& valueAtKeyPath(const pw::Value& tree, QStringView path);
    // The text at the path; empty when it is missing or no string.
    static QString stringAtKeyPath(const pw::Value& tree, QStringView path);
    // The dictionaries at the path: an array's dictionary elements in order,
    // or a single dictionary; anything else gives none.
    static pw::Array dictionariesAtKeyPath(const pw::Value& tree, QStringView path);
};
