#pragma once
// GXContentListItem: one slide of the playing album's content list (its source,
// the source's opaque parameter and the count of failed fetches); the unit the
// content cache fetches and keeps. Made by the playback engine, shared by the
// play state, the cache's queue and the download threads: every field is atomic.

#include "pictrove/GXProperty.h"
#include "platform/Value.h"

#include <atomic>
#include <memory>
#include <vector>

class GXPictrove;

class GXContentListItem {
public:
    using Ptr = std::shared_ptr<GXContentListItem>;

    static Ptr contentListItemWithSource(std::shared_ptr<GXPictrove> source, pw::Value andParameter);

    GX_PROPERTY(std::shared_ptr<GXPictrove>, pictrove, setPictrove)
    GX_PROPERTY(pw::Value, contentParameter, setContentParameter)

public:
    int retry() const { return m_retry.load(); }
    void setRetry(int value) { m_retry.store(value); }

private:
    std::atomic<int> m_retry{0};
};

// The content list of one album, in the source's order. A list is made whole and
// never changed afterwards, so play-state copies can share it freely.
using GXContentList = std::vector<GXContentListItem::Ptr>;
using GXContentListPtr = std::shared_ptr<const GXContentList>;
