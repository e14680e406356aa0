#include "gxaddon/GXAddon.h"

#include "gxaddon/GXLog.h"

#include "platform/HttpClient.h"

#include <QFile>

pw::Image::Ptr GXAddon::downloadImageFromUrl(const QUrl& url, double timeoutInterval)
{
    QByteArray bytes;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        bytes = file.readAll();
    } else {
        pw::HttpRequest request;
        request.url = url;
        request.timeout = timeoutInterval;
        request.idleTimeout = timeoutInterval;
        const pw::HttpResponse response = pw::httpGet(request);
        if (!response.completed)
            return nullptr;
        // An error answer is no picture of this URL, even when its body is one.
        if (!response.isSuccess()) {
            GXLOG("%@ answered with status %ld; no image", url, response.status);
            return nullptr;
        }
        bytes = response.body;
    }
    return pw::Image::fromEncoded(bytes);
}
