#pragma once
// ArchivableNote: a small archivable class with one field of every kind the
// keyed coder offers, holding others of its kind (a child and a list of
// children); what the keyed-archive tests and the fuzz harness write and read.
// Its class chain names two ancestors, as an application class would.
//
// A value; each thread uses its own.

#include "platform/KeyedArchive.h"
#include "platform/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <vector>

namespace pw::test {

struct ArchivableNote : pw::KeyedArchivable {
    using Ptr = std::shared_ptr<ArchivableNote>;
    static constexpr const char* kArchiveClassName = "PWNote";

    QString title;
    QByteArray blob;
    QUrl url;
    QDateTime when;
    int64_t counter = 0;
    bool checked = false;
    double ratio = 0;
    QStringList tags;
    pw::Value settings;
    Ptr child;
    std::vector<Ptr> children;

    QString archiveClassName() const override { return kArchiveClassName; }
    QStringList archiveClassChain() const override { return {kArchiveClassName, "PWBase", "NSObject"}; }
    void encodeWithCoder(pw::KeyedArchiver& coder) const override
    {
        coder.encodeString("title", title);
        coder.encodeData("blob", blob);
        coder.encodeURL("url", url);
        coder.encodeDate("when", when);
        coder.encodeInteger("counter", counter);
        coder.encodeBool("checked", checked);
        coder.encodeDouble("ratio", ratio);
        coder.encodeStrings("tags", tags);
        coder.encodeValue("settings", settings);
        coder.encodeObject("child", child.get());
        coder.encodeArray("children", children);
    }
    static Ptr initWithCoder(pw::KeyedUnarchiver& coder)
    {
        auto n = std::make_shared<ArchivableNote>();
        n->title = coder.decodeString("title").value_or(QString());
        n->blob = coder.decodeData("blob").value_or(QByteArray());
        n->url = coder.decodeURL("url").value_or(QUrl());
        n->when = coder.decodeDate("when").value_or(QDateTime());
        n->counter = coder.decodeInteger("counter").value_or(0);
        n->checked = coder.decodeBool("checked").value_or(false);
        n->ratio = coder.decodeDouble("ratio").value_or(0);
        n->tags = coder.decodeStrings("tags").value_or(QStringList());
        n->settings = coder.decodeValue("settings").value_or(pw::Value());
        n->child = coder.decodeObject<ArchivableNote>("child");
        // A child that is there but unreadable makes the whole note unreadable.
        if (!n->child && coder.containsValue("child"))
            return nullptr;
        auto list = coder.decodeArray<ArchivableNote>("children");
        if (!list && coder.containsValue("children"))
            return nullptr;
        n->children = list.value_or(std::vector<Ptr>());
        return n;
    }
};

} // namespace pw::test
