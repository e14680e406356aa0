#pragma once
// GXFramePool: the frame buffers of one transition. Every frame of a running
// transition is a full canvas; drawing it into memory that was just handed out
// by the allocator costs more than the drawing. The pool hands out images on
// buffers it keeps: a buffer is free again once every copy of the image made on
// it is gone (the slide view drops a frame when the next one arrives).
//
// Threading: frame() is called by the pool's owner on one thread; the images
// it returns may be released on any thread (that only sets a flag).

#include <QImage>
#include <QSize>

#include <atomic>
#include <memory>
#include <vector>

class GXFramePool {
public:
    static constexpr size_t kBuffers = 3;

    // An image of `size` in premultiplied ARGB, contents undefined, which no one
    // else holds.
    QImage frame(QSize size);

private:
    struct Buffer {
        QSize size;
        std::vector<uint32_t> pixels;
        std::atomic<bool> inUse{false};
    };
    static void release(void* info);

    std::vector<std::shared_ptr<Buffer>> m_buffers;
};
