#pragma once
// GXContentIDRegistry: the content IDs of slides ("%x-%x-%d"), made from 32-bit
// serial numbers that stand for the channel and album objects while they live,
// and the slide's index. A frame gets the ID with each slide and names it again
// in its requests, so an ID must stay the same for the same objects and never
// be reused for new ones. The playback engine owns one.
//
// Threading: any thread; one lock guards the table of serials.

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class GXContentIDRegistry {
public:
    // The serial of the object (0 for none): the same while it lives, and not
    // one that another object had before (until 2^32 serials were given out).
    uint32_t serialOf(const std::shared_ptr<const void>& object);
    // "%x-%x-%d" from the serials of the channel and the album and the index.
    QString contentID(const std::shared_ptr<const void>& channel, const std::shared_ptr<const void>& album, int index);

private:
    // Entries of dead objects are dropped when the table reaches this size,
    // which then grows with what is still alive so pruning stays rare.
    static constexpr size_t kFirstPrune = 4096;

    std::mutex m_lock;
    std::map<std::weak_ptr<const void>, uint32_t, std::owner_less<std::weak_ptr<const void>>> m_serials;
    uint32_t m_nextSerial = 1;
    size_t m_pruneAt = kFirstPrune;
};
