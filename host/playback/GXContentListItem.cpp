/*
 * Builds a list item from a source and its parameter; its retry count starts at zero.
 */
#include "playback/GXContentListItem.h"

GXContentListItem::Ptr GXContentListItem::contentListItemWithSource(std::shared_ptr<GXPictrove> source, pw::Value andParameter)
{
    auto item = std::make_shared<GXContentListItem>();
    item->setPictrove(source);
    item->setContentParameter(std::move(andParameter));
    return item;
}
