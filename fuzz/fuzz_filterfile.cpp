// The compiled filter file's reader on random files. The checksum is made to fit each input first,
// so that the fuzzer reaches the checks of the header, the sections and every offset behind it.
//
// What must hold, whatever the file holds:
// - a file is refused, or every lookup on it stays inside it (the sanitizers watch every read);
// - no crash, no hang (the runner's -timeout), no memory blow-up (-rss_limit_mb).
#include "FuzzSupport.h"

#include <FilterFormat.h>
#include <FilterSet.h>
#include <UrlMatch.h>

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace lorvik::filter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size >= sizeof(format::Header)) {
        format::Header h;
        std::memcpy(&h, bytes.constData(), sizeof h);
        h.checksum = fileChecksum(data + sizeof h, size - sizeof h);
        std::memcpy(bytes.data(), &h, sizeof h);
    }
    const std::optional<FilterSet> set = FilterSet::fromData(bytes, QStringLiteral("fuzz.bin"));
    if (!set)
        return 0;
    const QUrl page(QStringLiteral("https://www.news.cn/a.html"));
    for (const char *url : {"https://ads.example.com/banner/ad.js?x=1", "https://www.news.cn/img/a.png",
                            "https://pos.baidu.com/x", "http://127.0.0.1/ad"}) {
        for (ResourceType type : {ResourceType::Script, ResourceType::Image, ResourceType::Document}) {
            const Verdict v = set->match(QUrl(QString::fromLatin1(url)), page, type);
            FUZZ_CHECK(v.decision == Verdict::NoMatch || v.decision == Verdict::Blocked ||
                       v.decision == Verdict::Allowed);
        }
    }
    (void)set->hidingCss(QStringLiteral("www.news.cn"));
    (void)set->hidingCss(QStringLiteral("a.com"));
    return 0;
}
