// The compiled filter file's reader on random files. Every input is sealed before it is read: its
// header's size and checksum are made to fit its bytes, by the mutator (so that what the fuzzer keeps
// is sealed too) and again here for seeds and cross-overs. The fuzzer then reaches the checks of the
// header, the sections and every offset behind them instead of stopping at the checksum.
//
// What must hold, whatever the file holds:
// - a file is refused, or every lookup on it stays inside it: the reader keeps a copy of exactly the
//   file's size, so that the address sanitizer reports any byte read past its end;
// - what a verdict names comes from the file: a rule's text and a list's name no longer than it;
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

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

void seal(uint8_t *data, size_t size)
{
    if (size < sizeof(format::Header))
        return;
    format::Header h;
    std::memcpy(&h, data, sizeof h);
    h.fileSize = size;
    h.checksum = fileChecksum(data + sizeof h, size - sizeof h);
    std::memcpy(data, &h, sizeof h);
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    (void)seed;
    size = LLVMFuzzerMutate(data, size, maxSize);
    seal(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    seal(reinterpret_cast<uint8_t *>(bytes.data()), size);
    const std::optional<FilterSet> set = FilterSet::fromData(bytes, QStringLiteral("fuzz.bin"));
    if (!set)
        return 0;
    const QUrl page(QStringLiteral("https://www.news.cn/a.html"));
    const QString longPath = QStringLiteral("https://img.cn/") + QStringLiteral("468x60~ad/").repeated(1200);
    for (const QString &url :
         {QStringLiteral("https://ads.example.com/banner/ad.js?x=1"),
          QStringLiteral("https://www.news.cn/img/a.png"), QStringLiteral("https://pos.baidu.com./x"),
          QStringLiteral("http://127.0.0.1/ad"), QStringLiteral("wss://live.example.com/socket"), longPath}) {
        for (ResourceType type :
             {ResourceType::Script, ResourceType::Image, ResourceType::Document, ResourceType::WebSocket}) {
            const Verdict v = set->match(QUrl(url), page, type);
            FUZZ_CHECK(v.decision == Verdict::NoMatch || v.decision == Verdict::Blocked ||
                       v.decision == Verdict::Allowed);
            FUZZ_CHECK(v.rule().size() <= qsizetype(size) && v.list().size() <= qsizetype(size));
        }
    }
    for (const QString &host : {QStringLiteral("www.news.cn"), QStringLiteral("a.com.")})
        (void)set->hidingCss(host);
    return 0;
}
