/*
 * Lends out up to three pixel buffers as QImages and takes each back through the image's cleanup
 * function. frame() prefers a free buffer of the right size, then replaces a free one, then adds
 * one.
 */
#include "ui/slideview/GXFramePool.h"

void GXFramePool::release(void* info)
{
    // This heap-allocated shared_ptr comes from frame(); it keeps the pixels alive even if the
    // pool goes first.
    auto* holder = static_cast<std::shared_ptr<Buffer>*>(info);
    (*holder)->inUse.store(false);
    delete holder;
}

QImage GXFramePool::frame(QSize size)
{
    if (size.isEmpty())
        return {};
    std::shared_ptr<Buffer> chosen;
    for (const auto& buffer : m_buffers) {
        if (!buffer->inUse.load() && buffer->size == size) {
            chosen = buffer;
            break;
        }
    }
    if (!chosen) {
        // Replace a free buffer of another size, or add one while there is room.
        for (auto& buffer : m_buffers) {
            if (!buffer->inUse.load()) {
                buffer = std::make_shared<Buffer>();
                chosen = buffer;
                break;
            }
        }
        if (!chosen && m_buffers.size() < kBuffers) {
            m_buffers.push_back(std::make_shared<Buffer>());
            chosen = m_buffers.back();
        }
        if (!chosen)
            return QImage(size, QImage::Format_ARGB32_Premultiplied); // all held: an ordinary image
        chosen->size = size;
        // Only new buffers are zeroed; a reused one still holds its last frame.
        chosen->pixels.assign(size_t(size.width()) * size.height(), 0u);
    }
    // Marked before the image exists, since its release clears the flag.
    chosen->inUse.store(true);
    return QImage(reinterpret_cast<uchar*>(chosen->pixels.data()), size.width(), size.height(),
                  size.width() * int(sizeof(uint32_t)), QImage::Format_ARGB32_Premultiplied, &GXFramePool::release,
                  new std::shared_ptr<Buffer>(chosen));
}
