#pragma once

// The requests the differential test and the benchmark judge: addresses made from the catalog's
// newspapers and the hosts and paths of the lists, with random mixes, the same at every run.

#include <ResourceType.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct CorpusRequest
{
    QString url; // encoded
    QString page;
    lorvik::filter::ResourceType type;
    QString key() const { return url + u'\t' + page + u'\t' + lorvik::filter::resourceTypeName(type); }
};

std::vector<CorpusRequest> makeFilterCorpus(const QStringList &lists, const QString &catalog,
                                            std::size_t count);
