#include "RSSPictureFinder.h"

#include <QSet>
#include <QStringView>

#include <optional>

namespace {

// One match of "<img " [^<>]* "src=" ... at a tag: the whole matched text and
// the captured address, as positions in the text.
struct Match {
    qsizetype end = 0;
    qsizetype groupStart = 0;
    qsizetype groupEnd = 0;
};

bool isImgTagAt(const QString& text, qsizetype p)
{
    if (p + 5 > text.size())
        return false;
    const QChar* c = text.constData() + p;
    return c[0] == u'<' && (c[1] == u'i' || c[1] == u'I') && (c[2] == u'm' || c[2] == u'M') &&
           (c[3] == u'g' || c[3] == u'G') && c[4] == u' ';
}

// The longest match at the tag that starts at p. With `quoted` the address
// stands between src=" and the last double quote before the next blank;
// without, it runs from src= up to the next blank. Of two ways to the same
// end, the later src= wins, as the POSIX matcher decides (what comes before
// src= is as long as it can be).
std::optional<Match> matchAt(const QString& text, qsizetype p, bool quoted)
{
    const qsizetype n = text.size();
    const QChar* t = text.constData();
    const qsizetype attributes = p + 5;
    // What may stand between "img " and "src=": no angle bracket.
    qsizetype attributesEnd = attributes;
    while (attributesEnd < n && t[attributesEnd] != u'<' && t[attributesEnd] != u'>')
        ++attributesEnd;

    const QStringView key = quoted ? QStringView(u"src=\"") : QStringView(u"src=");
    std::optional<Match> best;
    // The run of non-blank characters the address lies in, found once for all
    // src= that start in it.
    qsizetype runStart = -1;
    qsizetype runEnd = -1;
    qsizetype runLastQuote = -1;
    for (qsizetype s = attributes;; ++s) {
        s = QStringView(text).sliced(0, attributesEnd).indexOf(key, s);
        if (s < 0)
            break;
        const qsizetype g = s + key.size();
        if (g >= n || t[g] == u' ')
            continue;
        if (g < runStart || g >= runEnd) {
            runStart = g;
            runEnd = g;
            runLastQuote = -1;
            while (runEnd < n && t[runEnd] != u' ') {
                if (t[runEnd] == u'"')
                    runLastQuote = runEnd;
                ++runEnd;
            }
        }
        Match m;
        m.groupStart = g;
        if (quoted) {
            if (runLastQuote <= g)
                continue;
            m.groupEnd = runLastQuote;
            m.end = runLastQuote + 1;
        } else {
            m.groupEnd = runEnd;
            m.end = runEnd;
        }
        if (!best || m.end >= best->end)
            best = m;
    }
    return best;
}

} // namespace

QStringList RSSPictureFinder::pictureAddresses(const QString& html)
{
    QStringList addresses;
    for (const bool quoted : {true, false}) {
        QSet<QString> seen;
        for (qsizetype p = html.indexOf(u'<'); p >= 0; p = html.indexOf(u'<', p + 1)) {
            if (!isImgTagAt(html, p))
                continue;
            const std::optional<Match> m = matchAt(html, p, quoted);
            if (!m)
                continue;
            // The same tag again adds nothing.
            const QString whole = html.sliced(p, m->end - p);
            if (seen.contains(whole))
                continue;
            seen.insert(whole);
            addresses << html.sliced(m->groupStart, m->groupEnd - m->groupStart);
        }
        if (!addresses.isEmpty())
            break; // unquoted values count only where no quoted one is found
    }
    return addresses;
}

QString RSSPictureFinder::pathExtension(const QString& address)
{
    QStringView path(address);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QStringView component = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = component.lastIndexOf(u'.');
    if (dot <= 0)
        return QString();
    return component.sliced(dot + 1).toString();
}
